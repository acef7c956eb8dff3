#include "gui/prompt.h"

#include "gui/resources.h"
#include "gui/text.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace kelvora::gui {

namespace {

Prompt *g_service = nullptr;

QString messageText(const std::string &text)
{
    QString shown = cp852ToQString(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

} // namespace

Prompt::~Prompt() = default;

Prompt &prompt()
{
    static QtPrompt qtBoxes;
    return g_service ? *g_service : qtBoxes;
}

Prompt *setPrompt(Prompt *service)
{
    Prompt *previous = g_service;
    g_service = service;
    return previous;
}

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
    QMessageBox box(QMessageBox::Information, cp852ToQString(title), messageText(text),
                    QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

int QtPrompt::question(QWidget *owner, const std::string &title, const std::string &text,
                       const std::vector<std::string> &buttons, int sysIcon)
{
    QDialog box(owner);
    box.setWindowTitle(cp852ToQString(title));
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);

    auto *icon = new QLabel(&box);
    icon->setPixmap(systemIcon(sysIcon, 32));
    icon->setAlignment(Qt::AlignTop);

    QStringList lines;
    for (const std::string &line : splitQuestionText(text))
        lines << cp852ToQString(line);
    auto *label = new QLabel(lines.join(QLatin1Char('\n')), &box);
    label->setTextFormat(Qt::PlainText);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);

    auto *textRow = new QHBoxLayout;
    textRow->addWidget(icon);
    textRow->addWidget(label, 1);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    int pressed = 0;
    QPushButton *first = nullptr;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto *button = new QPushButton(cp852ToQString(captionMnemonic(buttons[i])), &box);
        // Enter presses the button that has the focus.
        button->setAutoDefault(true);
        const int number = static_cast<int>(i) + 1;
        QObject::connect(button, &QPushButton::clicked, &box, [&box, &pressed, number] {
            pressed = number;
            box.accept();
        });
        buttonRow->addWidget(button);
        if (!first)
            first = button;
    }
    buttonRow->addStretch();

    auto *layout = new QVBoxLayout(&box);
    layout->addLayout(textRow);
    layout->addLayout(buttonRow);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    if (first)
        first->setFocus();
    box.exec();
    return pressed;
}

std::optional<std::string> QtPrompt::openFileName(QWidget *owner, const std::string &title,
                                                  const std::vector<FileFilter> &filters)
{
    QStringList filterList;
    for (const FileFilter &f : filters)
        filterList << cp852ToQString(f.description) + QLatin1String(" (") + cp852ToQString(f.pattern)
                          + QLatin1Char(')');
    const QString path = QFileDialog::getOpenFileName(owner, cp852ToQString(title), QString(),
                                                      filterList.join(QLatin1String(";;")));
    if (path.isEmpty())
        return std::nullopt;
    return QFile::encodeName(path).toStdString();
}

} // namespace kelvora::gui
