#pragma once
// The document of a workbook sheet whose commands go to its window's frame first, its layout
// record read from the profile when the document is made, the saving of that record at exit
// (captured from the frame, the placement marked valid so that the next start restores it) and
// its reloading after a configuration was restored.

#include <QPointer>
#include <filesystem>
#include <functional>

#include "platform/profile.h"
#include "tolvan/shell/ui/tolvan_document.h"

namespace tolvan {

template <class Frame, class Layout>
class FrameSheetDocumentOf : public CTolvanDocument {
 public:
  // `profilePath` unset: the layout keeps its defaults.
  explicit FrameSheetDocumentOf(const std::function<std::filesystem::path()>& profilePath) {
    if (profilePath) layout.Load(platform::Profile(profilePath()));
  }

  bool OnCommand(unsigned id) override {
    if (frame && frame->IsCommandEnabled(id).has_value()) return frame->OnCommand(id);
    return CTolvanDocument::OnCommand(id);
  }
  std::optional<bool> IsCommandEnabled(unsigned id) const override {
    if (frame) {
      if (const std::optional<bool> enabled = frame->IsCommandEnabled(id)) return enabled;
    }
    return CTolvanDocument::IsCommandEnabled(id);
  }
  std::optional<bool> IsCommandChecked(unsigned id) const override {
    if constexpr (requires(const Frame& f) { f.IsCommandChecked(0u); }) {
      if (frame) return frame->IsCommandChecked(id);
    }
    return CTolvanDocument::IsCommandChecked(id);
  }
  void SaveLayout(const std::filesystem::path& profilePath) {
    if (profilePath.empty()) return;
    if (frame) {
      if constexpr (requires { frame->GetLayout(layout); }) {
        frame->GetLayout(layout);
      } else {
        frame->StoreLayout(layout);
      }
    }
    if (layout.placement.length == 0) layout.placement.length = WindowPlacement::kValidLength;
    platform::Profile profile(profilePath);
    layout.Save(profile);
  }

  void ReloadSettings(const std::filesystem::path& profilePath) override {
    layout.Load(platform::Profile(profilePath));
    if constexpr (requires(Frame& f, const Layout& l) { f.ApplyLayout(l); }) {
      if (frame) frame->ApplyLayout(layout);
    }
  }

  Layout layout;
  QPointer<Frame> frame;
};

}  // namespace tolvan
