#pragma once
// Spectra dragged between the windows' lists and plots. The view a drag starts in fills the
// drag-and-drop transfer list (list 1) with the locators of its selected entries (a plot:
// of its spectrum); a view that takes drops accepts one while that list holds spectra and
// the drag did not start in the view itself, and hands the list's copy to its owner. The
// list is emptied when the drag ends.

#include <QObject>
#include <QPoint>
#include <functional>
#include <vector>

#include "tolvan/base/spectrum_locator.h"

class QDrag;
class QMimeData;
class QWidget;

namespace tolvan {

inline constexpr const char* kSpectraMimeType = "application/x-tolvan-spectra";

class SpectrumDragDrop : public QObject {
 public:
  using Selected = std::function<std::vector<SpectrumLocator>()>;
  using Dropped = std::function<void(const std::vector<SpectrumLocator>& locators)>;
  using Accepting = std::function<bool()>;

  // `view` starts drags of what `selected` gives (may be empty: no drags) and takes drops
  // into `dropped` (may be empty: no drops) while `accepting` (when given) says yes. The
  // helper lives as long as the view.
  static SpectrumDragDrop* Install(QWidget* view, Selected selected, Dropped dropped, Accepting accepting = {});

  // The view a running drag started in; null when no drag runs.
  static const QWidget* DragSource();
  // Whether a drop on `view` would be taken now.
  bool AcceptsDrop() const;
  // Fills list 1, runs the drag and empties the list; what a mouse drag does.
  void RunDrag();
  // The same for `locators` from `source`, for views that start drags themselves; `data`
  // (taken over; null: none) carries more for other programs, such as the structure.
  static void RunDrag(QWidget* source, const std::vector<SpectrumLocator>& locators, QMimeData* data = nullptr);
  // What this view's drags carry beside the spectra (null: nothing more).
  using Extra = std::function<QMimeData*()>;
  void SetDragData(Extra extra) { extra_ = std::move(extra); }
  // What runs a drag once list 1 is filled; by default the desktop's drag and drop
  // (QDrag::exec). A test sets its own (a screen without drag and drop runs none); an
  // empty runner sets the default back.
  using Runner = std::function<void(QDrag& drag)>;
  static void SetRunner(Runner runner);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SpectrumDragDrop(QWidget* view, Selected selected, Dropped dropped, Accepting accepting);

  QWidget* view_;
  Selected selected_;
  Dropped dropped_;
  Accepting accepting_;
  Extra extra_;
  QPoint pressAt_;
  bool pressed_ = false;
};

}  // namespace tolvan
