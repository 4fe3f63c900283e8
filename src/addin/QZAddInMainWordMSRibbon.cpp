/*
 * Supplies Word's ribbon description from a data file and turns ribbon callbacks into add-in
 * commands by matching control ids to command ids. QZOnLoad keeps the ribbon interface, and until
 * then InvalidateCommand does nothing. The style menu rests on the recent styles in the user
 * settings: QZGetContent writes list positions into the entry ids, and QZOnStyleAction turns them
 * back into style names. A choice then runs through the base class's ExecuteCommand, updates the
 * list and invalidates the menu.
 */
#include "addin/QZAddInMainWordMSRibbon.h"

#include <algorithm>

#include "addin/QZAddinCmdExecuter.h"
#include "addin/QZAddinDmImg.h"
#include "addin/WDCustomUIClass.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/app/Common.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/files/QZDbgUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"

namespace qz::addin {

using namespace qz::hosts;

WideString RibbonDescriptionFileName(const TAddinEnvironment& environment) {
  if (!environment.IsX86()) return u"WORDCustomUI.dat";
  return environment.IsWPSHost() ? u"WPSCustomUI.dat" : u"WordCustomUI.dat";
}

TQZAddInMainWordMSRibbon::TQZAddInMainWordMSRibbon(TAddinEnvironment& environment,
                                                   TQZAddinParts parts)
    : TQZAddInMainWord(u"TQZAddInMainWordMSRibbon", environment, std::move(parts)) {
  AddInterface(word::IID_IRibbonExtensibility);
}

TComResult TQZAddInMainWordMSRibbon::GetCustomUI(WideStringView, WideString& XML) noexcept {
  // Cleared before the guarded part, and assigned again only after the file has loaded, so a
  // missing file or a failed load leaves an empty description rather than stale text.
  XML.clear();
  return SafeCall([&] {
    const WideString bare = RibbonDescriptionFileName(Environment());
    const WideString file = GetConfigFileName(bare);
    if (!WideFileExists(file)) {
      ShowError(Format(Translate(u"Config file broken:\r\n\r\n%s\r\n\r\nyou need to reinstall"),
                       {bare}));
      return;
    }
    TCustomUI ui;
    ui.LoadFile(file);
    XML = ui.XML();
  });
}

void TQZAddInMainWordMSRibbon::QZOnLoad(const std::shared_ptr<IDispatchObject>& Ribbon) {
  FRibbon = ComQuery<word::IRibbonUI>(Ribbon, word::IID_IRibbonUI);
}

void TQZAddInMainWordMSRibbon::InvalidateCommand(TQZAddinCommand Cmd) {
  if (!FRibbon) return;
  // Only the style menu is refreshed alone. Any other command, such as the nacSelStyle sent after
  // a document change, invalidates the whole ribbon, which suits buttons that are all enabled or
  // disabled together.
  if (Cmd == nacStyleMenu) {
    FRibbon->InvalidateControl(kStyleMenuID);
  } else {
    FRibbon->Invalidate();
  }
}

bool TQZAddInMainWordMSRibbon::QZGetEnabled(const WideString& ControlID) {
  return CommandOfControl(ControlID) ? CommandGetEnabled(*CommandOfControl(ControlID)) : false;
}

void TQZAddInMainWordMSRibbon::QZOnAction(const WideString& ControlID) {
  if (auto cmd = CommandOfControl(ControlID)) ExecuteCommand(*cmd);
}

std::shared_ptr<IDispatchObject> TQZAddInMainWordMSRibbon::QZGetImage(const WideString& ImgName) {
  // The default of -1 sends text that is not a number down the same path as a negative index: a
  // trace and no picture.
  const int32_t n = StrToIntDef(ImgName, -1);
  if (n < 0) {
    DebugTrace(u"GetImage LoadButtonFace fail", ImgName);
    return nullptr;
  }
  const std::string bytes = ImageListPicture(AddinDmImg().ilToolbarLarge, n);
  if (bytes.empty()) return nullptr;
  return std::dynamic_pointer_cast<IDispatchObject>(
      word::CreatePicture(std::vector<uint8_t>(bytes.begin(), bytes.end())));
}

WideString TQZAddInMainWordMSRibbon::QZGetContent(const WideString& ControlID) {
  QZ_CHECK_MSG(ControlID == kStyleMenuID, u"Unknown dynamic menu " + ControlID);
  TQZConfigAddinUser& settings = AddinUserConfig();
  if (settings.RecentStyles().empty()) {
    // Another window may have chosen styles since this one read the settings: the defaults go
    // only into an empty list as the file holds it now.
    settings.Change([](TQZConfigAddinUser& changed) {
      std::vector<WideString>& styles = changed.RecentStyles();
      if (styles.empty()) styles = {u"Author-Date", u"Numbered", u"Annotated"};
    });
  }
  const std::vector<WideString>& recent = settings.RecentStyles();
  TMenuCustomUI menu;
  // At most ten entries are shown: with 12 recent styles the ids run from s_0 to s_9, and the last
  // two styles stay in the list without an entry.
  const size_t count = std::min<size_t>(recent.size(), 10);
  for (size_t i = 0; i < count; ++i) {
    TCustomUIButton button;
    button.ID = u"s_" + IntToStr(static_cast<int64_t>(i));
    button.Image = u"99";
    button.Label_ = recent[i];
    button.ScreenTip = Format(Translate(AddinCommandHint(nacSelStyle)), {recent[i]});
    menu.AddButton(button);
  }
  return menu.XML();
}

void TQZAddInMainWordMSRibbon::QZOnStyleAction(const WideString& ControlID) {
  TQZConfigAddinUser& settings = AddinUserConfig();
  std::vector<WideString>& recent = settings.RecentStyles();
  WideString style;
  if (!SameText(ControlID, kSelectOtherStylesID)) {
    QZ_CHECK_MSG(StartsText(u"s_", ControlID), u"Unknown style menu entry " + ControlID);
    // The digits after the two-character prefix are the zero-based position, so "s_3" picks the
    // fourth recent style.
    const int32_t n = StrToIntDef(ControlID.substr(2), 0);
    // A menu built before the list changed may name an entry that is gone: nothing to do.
    if (n < 0 || static_cast<size_t>(n) >= recent.size()) return;
    // Taken as a copy, because the list that recent refers to is changed further down while the
    // name is still needed.
    style = recent[static_cast<size_t>(n)];
  } else {
    // The "other styles" entry asks the main application for a style. Each step runs only if the
    // one before gave an object, so a gap in the chain leaves style empty and the method ends
    // below without touching the list.
    auto internals = GetHostInternals(MainAppLink(), nullptr);
    if (internals) {
      std::shared_ptr<mainapp::IQZProgram> program;
      OleCheck(internals->Host(program));
      std::shared_ptr<mainapp::IQZServices> services;
      if (program) OleCheck(program->Services(services));
      std::shared_ptr<mainapp::IQZConfigService> config;
      if (services) OleCheck(services->ConfigService(config));
      if (config) OleCheck(config->SelectStyle(style));
    } else {
      Environment().UI.Beep();
    }
  }
  if (style.empty()) return;
  if (TCfgFileInfoMatrixStyle::Class().FileExists(style)) {
    // ExecuteCommand swallows what escapes from the command, so the list is updated even when
    // applying the style failed.
    ExecuteCommand(nacSelStyle, style);
  } else {
    ShowNotice(Format(Translate(u"Cannot locate style '%s', please check your settings."),
                               {style}));
  }
  // Onto the list as the settings file holds it now: another window may have chosen a style
  // since this one read it.
  settings.Change(
      [&style](TQZConfigAddinUser& changed) { MoveStyleToTop(changed.RecentStyles(), style); });
  // Entry ids are positions, so after a reorder a menu built earlier would pair its labels with
  // the wrong styles; this makes Word ask for the content again.
  InvalidateCommand(nacStyleMenu);
}

}  // namespace qz::addin
