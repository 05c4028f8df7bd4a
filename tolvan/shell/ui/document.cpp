/*
 * Tracks a document window's views through guarded pointers, so a view deleted elsewhere reads as
 * null and is skipped rather than dangling, and leaves commands unhandled unless a subclass takes
 * them.
 */
#include "tolvan/shell/ui/document.h"

#include <algorithm>

namespace tolvan {

CDocument::~CDocument() = default;

void CDocument::AddView(QWidget* view) {
  // Null and already listed views are ignored, so adding the same view twice is harmless.
  if (view != nullptr && std::find(views_.begin(), views_.end(), view) == views_.end()) {
    views_.emplace_back(view);
  }
}

std::vector<QWidget*> CDocument::GetViews() const {
  std::vector<QWidget*> alive;
  for (const QPointer<QWidget>& view : views_) {
    if (!view.isNull()) alive.push_back(view.data());
  }
  return alive;
}

QWidget* CDocument::GetFirstView() const {
  for (const QPointer<QWidget>& view : views_) {
    if (!view.isNull()) return view.data();
  }
  return nullptr;
}

bool CDocument::OnCommand(unsigned) { return false; }

std::optional<bool> CDocument::IsCommandEnabled(unsigned) const { return std::nullopt; }

}  // namespace tolvan
