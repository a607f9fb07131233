#include "TApplication.h"
#include "Diagnostics.h"
#include "Dispatch.h"
#include "Exception.h"
#include "MediaTrack.h"
#include "TForm.h"
#include "WebEngine.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWindow>

#include <cstdio>

TApplication *Application = nullptr;

namespace {

QString MessageOf(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->Message();
    return QString::fromLocal8Bit(error.what());
}

QString ClassOf(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->ClassName();
    return QStringLiteral("Exception");
}

} // namespace

// Input reaches a form before any of its widgets, the web view included, can
// take it. A form that is not on view takes none, since a key or click queued
// behind the one that closed it arrives after its question is over and a
// window system's request to close it finds nothing to close. Alt+F4 closes
// the active form as a window manager would, also where none runs, and a
// form with KeyPreview sees every key.
class TApplication::Input : public QObject {
public:
    explicit Input(TApplication &application)
        : application_(application)
    {
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        const bool close = event->type() == QEvent::Close;
        if ((close || event->isInputEvent()) && application_.ClosedFormAt(receiver)) {
            // An accepted close would let Qt take the window down.
            event->setAccepted(!close);
            return true;
        }
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool altF4 = key->key() == Qt::Key_F4 && key->modifiers() == Qt::AltModifier;
        // The key is judged before its receiver is looked at: the engine's
        // own items, which also get keys, are built without type information.
        if (!altF4 && (event->type() != QEvent::KeyPress || key->isAutoRepeat()))
            return false;
        TForm *form = application_.FormOf(qobject_cast<QWidget *>(receiver));
        if (!form)
            return false;
        if (altF4) {
            if (event->type() == QEvent::KeyPress)
                CallHandler([form](TComponent *) { form->Close(); }, form);
            event->accept();
            return true;
        }
        if (!form->KeyPreview)
            return false;
        const int code = key->key() == Qt::Key_Escape ? VK_ESCAPE : key->key();
        CallHandler([form, code](TComponent *) { form->KeyDown(code); }, form);
        return true;
    }

private:
    TApplication &application_;
};

TApplication::TApplication()
    : TComponent(nullptr), input_(std::make_unique<Input>(*this)),
      title_(DefaultTitle(QCoreApplication::applicationFilePath()))
{
    Application = this;
    SetHandlerErrorReport([this](const std::exception &error) { ShowException(error); });
    QApplication::setQuitOnLastWindowClosed(false);
    qApp->installEventFilter(input_.get());
}

// The window system hands a form its input through the form's window; only
// pointers are compared, since a receiver may be one of the web engine's items.
bool TApplication::ClosedFormAt(const QObject *receiver) const
{
    for (int i = 0; i < ComponentCount(); ++i) {
        const auto *form = dynamic_cast<const TForm *>(Components(i));
        if (form && !form->Visible() && (receiver == form->Widget() || receiver == form->Widget()->windowHandle()))
            return true;
    }
    return false;
}

TForm *TApplication::FormOf(const QWidget *widget) const
{
    if (!widget)
        return nullptr;
    const QWidget *window = widget->window();
    for (int i = 0; i < ComponentCount(); ++i) {
        auto *form = dynamic_cast<TForm *>(Components(i));
        if (form && form->Widget() == window)
            return form;
    }
    return nullptr;
}

TApplication::~TApplication()
{
    DestroyComponents();
    SetHandlerErrorReport({});
    Application = nullptr;
}

void TApplication::Run()
{
    if (!mainForm_)
        return;
    mainForm_->Show();
    QApplication::exec();
}

void TApplication::Terminate()
{
    QCoreApplication::exit(0);
}

QString TApplication::DefaultTitle(const QString &executablePath)
{
    const QString name = QFileInfo(executablePath).fileName().section(u'.', 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

QString TApplication::ReportText(const QString &message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void TApplication::ShowException(const std::exception &error)
{
    const QString text = ReportText(MessageOf(error));
    if (OnException) {
        OnException(title_, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void PrepareProgram()
{
    PrepareWebEngine();
    MediaTrack::PrepareDecoders();
}

void PrepareProgramWithoutScreen()
{
    PrepareWebEngineWithoutScreen();
    MediaTrack::PrepareDecoders();
}

int RunProgram(int &argc, char **argv, const std::function<int()> &steps)
{
    QuietDiagnostics();
    PrepareProgram();
    QApplication qt(argc, argv);
    TApplication application;
    try {
        return steps();
    } catch (const std::exception &error) {
        const QString text = QStringLiteral("Exception %1 in module %2.\n\n%3")
                                 .arg(ClassOf(error), QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                                      TApplication::ReportText(MessageOf(error)));
        std::fprintf(stderr, "%s\n", qPrintable(text));
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text, QMessageBox::Ok);
        box.exec();
        return 1;
    }
}
