#include "gui/prompt.h"

#include "gui/alert_box.h"
#include "gui/geometry.h"
#include "gui/text.h"
#include "gui/widget_language.h"

#include <QFile>
#include <QFileDialog>
#include <QApplication>
#include <QMessageBox>
#include <QShowEvent>
#include <QStringList>

namespace kelvora::gui {

namespace {

QString messageText(const std::string &text)
{
    QString shown = cp852ToQString(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// A message box that stands over the window it belongs to. QDialog centres a
// box in its show event but marks the place as none of the program's, and a
// window manager that places windows itself (Openbox) then puts it in a
// corner of the screen: the box takes its place again as the program's own.
class OwnedMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        if (event->spontaneous())
            return;
        const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
        if (owner && owner->isVisible())
            centerOver(this, owner);
    }
};

} // namespace

std::string captionMnemonic(const std::string &caption)
{
    std::string out;
    out.reserve(caption.size() + 1);
    for (const char c : caption) {
        if (c == '&')
            out += "&&";
        else if (c == '~')
            out += '&';
        else
            out += c;
    }
    return out;
}

std::vector<std::string> splitQuestionText(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(';', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void QtPrompt::message(QWidget *owner, const std::string &title, const std::string &text)
{
    // A box given no owner (a driver's) stands over the window in use, as a question
    // does; one without a title of its own takes that window's, not the program's name.
    QWidget *parent = owner ? owner : QApplication::activeWindow();
    const QString shownTitle = title.empty() && parent ? parent->window()->windowTitle() : cp852ToQString(title);
    OwnedMessageBox box(QMessageBox::Information, shownTitle, messageText(text), QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

int QtPrompt::question(QWidget *owner, const std::string &title, const std::string &text,
                       const std::vector<std::string> &buttons, int sysIcon)
{
    return showAlertBox(owner, title, text, buttons, sysIcon);
}

namespace {

QString filterText(const std::vector<FileFilter> &filters)
{
    QStringList filterList;
    for (const FileFilter &f : filters)
        filterList << cp852ToQString(f.description) + QLatin1String(" (") + cp852ToQString(f.pattern)
                          + QLatin1Char(')');
    return filterList.join(QLatin1String(";;"));
}

std::optional<std::string> chosenPath(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    return QFile::encodeName(path).toStdString();
}

// Qt's own dialog, in the widgets' language, also where the desktop has one of its own.
std::optional<std::string> chooseFile(QWidget *owner, const std::string &title, const std::vector<FileFilter> &filters,
                                      QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(owner, cp852ToQString(title), QString(), filterText(filters));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLocale(widgetLocale());
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return chosenPath(dialog.selectedFiles().constFirst());
}

} // namespace

std::optional<std::string> QtPrompt::openFileName(QWidget *owner, const std::string &title,
                                                  const std::vector<FileFilter> &filters)
{
    return chooseFile(owner, title, filters, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtPrompt::saveFileName(QWidget *owner, const std::string &title,
                                                  const std::vector<FileFilter> &filters)
{
    return chooseFile(owner, title, filters, QFileDialog::AcceptSave);
}

} // namespace kelvora::gui
