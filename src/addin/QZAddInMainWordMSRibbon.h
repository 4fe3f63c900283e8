// The add-in object for Word 12 and later: it hands Word the ribbon description of its data file
// (texts translated) and serves the ribbon's callbacks: enabling of the command buttons, their
// actions, their pictures, and the dynamic style menu of the recently used output styles.
#pragma once

#include "addin/QZAddInMainWord.h"

namespace qz::addin {

// The ribbon description's file in the configuration folder: "WORDCustomUI.dat"; the x86 build
// reads "WPSCustomUI.dat" inside WPS Office and "WordCustomUI.dat" in Word (letter case as
// given: the names differ on Linux).
WideString RibbonDescriptionFileName(const qz::hosts::TAddinEnvironment& environment);

// The id of the dynamic style menu and its entries.
inline constexpr WideStringView kStyleMenuID = u"QZ2StyleMenu";
inline constexpr WideStringView kSelectOtherStylesID = u"QZ2SelStyle";

class TQZAddInMainWordMSRibbon : public TQZAddInMainWord, public qz::hosts::word::IRibbonExtensibility {
 public:
  TQZAddInMainWordMSRibbon(qz::hosts::TAddinEnvironment& environment, TQZAddinParts parts);

  // The description for any ribbon id; without its file the error box "Config file broken" and
  // an empty description.
  qz::hosts::TComResult GetCustomUI(WideStringView RibbonID, WideString& XML) noexcept override;

  const std::shared_ptr<qz::hosts::word::IRibbonUI>& Ribbon() const noexcept { return FRibbon; }

 protected:
  void InvalidateCommand(TQZAddinCommand Cmd) override;
  WideString QZGetContent(const WideString& ControlID) override;
  bool QZGetEnabled(const WideString& ControlID) override;
  std::shared_ptr<qz::hosts::IDispatchObject> QZGetImage(const WideString& ImgName) override;
  void QZOnAction(const WideString& ControlID) override;
  void QZOnLoad(const std::shared_ptr<qz::hosts::IDispatchObject>& Ribbon) override;
  void QZOnStyleAction(const WideString& ControlID) override;

 private:
  std::shared_ptr<qz::hosts::word::IRibbonUI> FRibbon;
};

}  // namespace qz::addin
