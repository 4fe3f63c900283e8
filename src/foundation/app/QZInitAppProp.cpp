#include "foundation/app/QZInitAppProp.h"

#include "foundation/files/QZXFileUtils.h"
#include "platform/PlatformServices.h"

namespace qz {

void InitApplicationProperties() {
  InitApplicationProperties(*platform::Services().Application, ThisModuleIsLibrary());
}

void InitApplicationProperties(platform::IApplication& application, bool moduleIsLibrary) {
  platform::TApplicationProperties& props = application.Properties();
  // Inside a host the task-bar setting is the host's.
  if (!moduleIsLibrary) props.MainFormOnTaskBar = true;
  props.ModalPopupMode = platform::TPopupMode::pmAuto;
  props.HintPause = 200;
  props.HintHidePause = 10000;
}

}  // namespace qz
