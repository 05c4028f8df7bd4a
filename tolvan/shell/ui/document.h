#pragma once
// The document of a document window: what its views show and the commands it handles.
// A document template makes it together with its frame and first view.

#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

namespace tolvan {

class CDocTemplate;

class CDocument {
 public:
  CDocument() = default;
  virtual ~CDocument();
  CDocument(const CDocument&) = delete;
  CDocument& operator=(const CDocument&) = delete;

  CDocTemplate* GetDocTemplate() const { return template_; }
  const QString& GetTitle() const { return title_; }
  virtual void SetTitle(const QString& title) { title_ = title; }

  void AddView(QWidget* view);
  // The views still alive, in the order they were added.
  std::vector<QWidget*> GetViews() const;
  QWidget* GetFirstView() const;

  // Commands reach the active window's document before the main window. True when handled.
  virtual bool OnCommand(unsigned id);
  // Whether a command of this document is enabled now; nullopt for a command it does not handle.
  virtual std::optional<bool> IsCommandEnabled(unsigned id) const;
  // Whether a switch command of this document is on now (its menu item shows a check mark);
  // nullopt for a command that is no switch of this document.
  virtual std::optional<bool> IsCommandChecked(unsigned id) const {
    (void)id;
    return std::nullopt;
  }
  // The text of the main window's status-bar indicator `id` while this document is active.
  virtual std::string StatusIndicatorText(unsigned id) const {
    (void)id;
    return {};
  }

 private:
  friend class CDocTemplate;
  CDocTemplate* template_ = nullptr;
  QString title_;
  std::vector<QPointer<QWidget>> views_;
};

}  // namespace tolvan
