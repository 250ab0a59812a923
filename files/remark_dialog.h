// The one-line text dialog on the "REMARK_BOX" template: the Remark dialog, the
// Delete Point dialog and the Part Number dialog. The edit field is control
// 1140; OK ends the dialog with 1 and Cancel with 2.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

namespace Ui {
class REMARK_BOX;
}

namespace files {

class RemarkDialog : public QDialog {
  Q_OBJECT
 public:
  // A null caption keeps the template's. Help opens the manual at helpTopic.
  RemarkDialog(QWidget* owner, const QString& caption, int maxLength, int helpTopic);
  ~RemarkDialog() override;

  QString text() const;

 private:
  std::unique_ptr<Ui::REMARK_BOX> ui_;
};

// Runs the dialog; the text on OK, nothing on Cancel.
std::optional<QString> askText(QWidget* owner, const QString& caption, int maxLength,
                               int helpTopic);

}  // namespace files
