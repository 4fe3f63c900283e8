#include "foundation/app/QZInitAppProp.h"

#include "foundation/files/QZXFileUtils.h"
#include "platform/PlatformServices.h"

namespace qz {

void InitApplicationProperties() {
  platform::TApplicationProperties& props = platform::Services().Application->Properties();
  // Inside a host the task-bar setting is the host's.
  if (!ThisModuleIsLibrary()) props.MainFormOnTaskBar = true;
  props.ModalPopupMode = platform::TPopupMode::pmAuto;
  props.HintPause = 200;
  props.HintHidePause = 10000;
}

}  // namespace qz
