/*
 * Keeps a document's views as QPointers, which turn null when the widget is destroyed, so a closed
 * view is skipped even if it was not removed first. Commands are left to derived classes.
 */
#include "tolvan/shell/document.h"

#include <algorithm>

CDocument::~CDocument() = default;

void CDocument::AddView(QWidget* view) {
  if (view != nullptr && std::find(views_.begin(), views_.end(), view) == views_.end()) {
    views_.emplace_back(view);
  }
}

void CDocument::RemoveView(QWidget* view) {
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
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

void CDocument::UpdateAllViews(QWidget* sender) {
  // With a null sender every living view is updated.
  for (QWidget* view : GetViews()) {
    if (view != sender) view->update();
  }
}

bool CDocument::OnCommand(unsigned) { return false; }

// No value means that the command is not known here, unlike false, which means known but disabled.
std::optional<bool> CDocument::IsCommandEnabled(unsigned) const { return std::nullopt; }
