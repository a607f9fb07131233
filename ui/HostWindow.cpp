/*
 * Shows the host a text copy of the game's state, rebuilt from the board and question windows
 * rather than kept here. An event filter on the question window and the start button calls
 * refresh, which rewrites three labels from Form1, Form2 and the notes. Form1 and Form2 must
 * therefore exist, with their controls bound, before a HostWindow is created. The notes are read
 * once, in the constructor.
 */
#include "HostWindow.h"
#include "Unit1.h"
#include "Unit2.h"

#include "ContentFiles.h"
#include "Rules.h"
#include "TButton.h"
#include "TLabel.h"
#include "TPanel.h"
#include "TStringList.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr char Keys[] = "Keys in the question window: 1 and 2 player 1 right and wrong, 3 and 4 player 2, "
                        "5 and 6 player 3; Escape: nobody answered.";

// The label has no parent until addWidget gives it to the widget the layout is set on, which then
// deletes it. Plain text keeps any markup in a question on view as typed.
QLabel *addLabel(QVBoxLayout &layout, int pixels, const char *colour)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(QString::fromLatin1(colour)).arg(pixels));
    layout.addWidget(label);
    return label;
}

} // namespace

// Every change the host window shows ends in the question window's showing
// or hiding, or in the start button's going.
class HostWindow::View : public QWidget {
public:
    explicit View(HostWindow &host)
        : host_(host)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A verdict changes the score before it closes the question window, and a click sets the
        // current cell before it opens it, so refresh finds both up to date. The event is only
        // watched and still reaches its widget.
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            host_.refresh();
        return QWidget::eventFilter(watched, event);
    }

private:
    HostWindow &host_;
};

HostWindow::HostWindow(TComponent *owner, QScreen *screen)
    : TComponent(owner), view_(std::make_unique<View>(*this))
{
    view_->setWindowTitle(QStringLiteral("Тримбола: ведущий"));
    view_->setAttribute(Qt::WA_ShowWithoutActivating);
    view_->setStyleSheet(QStringLiteral("background: #101830;"));
    view_->setScreen(screen);
    view_->setGeometry(screen->availableGeometry());
    auto *layout = new QVBoxLayout(view_.get());
    scores_ = addLabel(*layout, 36, "#60ff60");
    prices_ = addLabel(*layout, 22, "#c0c8ff");
    question_ = addLabel(*layout, 26, "#ffffff");
    layout->addStretch();
    addLabel(*layout, 16, "#a0a0a0")->setText(QString::fromLatin1(Keys));

    const QString notesFile = QString::fromLatin1(game::AnswersFileName);
    if (QFileInfo::exists(notesFile)) {
        QString error;
        notes_ = HostNotes::read(notesFile, error);
        if (!notes_)
            notesProblem_ = QStringLiteral("%1 cannot be read (%2): theme and price only.").arg(notesFile, error);
    } else {
        notesProblem_ = QStringLiteral("The answers are not in the folder (no %1): theme and price only.").arg(notesFile);
    }
    Form2->Widget()->installEventFilter(view_.get());
    Form1->Button1->Widget()->installEventFilter(view_.get());
    refresh();
}

// Defined here, where View is complete, as the unique_ptr needs for deleting it.
HostWindow::~HostWindow() = default;

QWidget *HostWindow::widget() const
{
    return view_.get();
}

void HostWindow::showForHost()
{
    view_->showMaximized();
}

void HostWindow::refresh()
{
    scores_->setText(QStringLiteral("Player 1: %1     Player 2: %2     Player 3: %3")
                             .arg(Form1->Label1->Caption(), Form1->Label2->Caption(), Form1->Label3->Caption()));
    prices_->setText(pricesText());
    question_->setText(questionText());
}

QString HostWindow::pricesText() const
{
    QStringList rows;
    for (int row = 0; row < game::Rows; ++row) {
        // Before the start button loads the themes, the names come from the notes; with neither,
        // row 0 reads "Theme 1".
        QString line = Form1->bases ? Form1->bases->Strings(row) : notes_ ? notes_->theme(row) : QString();
        line = (line.isEmpty() ? QStringLiteral("Theme %1").arg(row + 1) : line) + QStringLiteral(":  ");
        for (int column = 1; column < game::Columns; ++column) {
            const int number = game::cellNumber(row, column);
            const TPanel *cell = cellOf(number);
            // The start button hides before the cells are made, so a refresh at that moment finds
            // no cell: that counts as a price still left.
            const bool left = !cell || cell->Visible();
            line += (left ? QString::number(game::price(number)) : QStringLiteral(" -- ")) + u' ';
        }
        rows << line;
    }
    return QStringLiteral("Prices left:\n") + rows.join(u'\n');
}

QString HostWindow::questionText() const
{
    // id is null until the first click and keeps its cell after the question closes, so both
    // conditions are tested.
    if (!Form2->Visible() || !Form1->id)
        return QStringLiteral("No question is up.");
    const int number = Form1->id->Tag();
    const int row = game::rowOf(number);
    const QString theme = Form1->bases ? Form1->bases->Strings(row) : QString();
    QString text = QStringLiteral("Question up: %1, %2\n\n").arg(theme).arg(game::price(number));
    if (!notes_)
        return text + notesProblem_;
    // Only price cells get a click handler, so the number in id is one that at() accepts.
    const HostNotes::Question &question = notes_->at(number);
    return text + question.text + QStringLiteral("\n\nAnswer: ")
           + (question.answer.isEmpty() ? QStringLiteral("(none written)") : question.answer);
}
