#pragma once

#include "TComponent.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QObject;
class QWidget;
class TForm;

// The application object: it makes the forms, runs the event loop until the
// main form closes, and reports every error that leaves an event handler.
class TApplication : public TComponent {
public:
    // Needs Qt's application object to exist.
    TApplication();
    ~TApplication() override;

    void Initialize() {}
    bool MainFormOnTaskBar = false;

    // The first form created becomes the main form.
    template <class T>
    void CreateForm(T *&reference)
    {
        reference = new T(this);
        if (!mainForm_)
            mainForm_ = reference;
    }
    TForm *MainForm() const { return mainForm_; }

    // Shows the main form and returns once it is closed.
    void Run();
    void Terminate();

    const QString &Title() const { return title_; }
    // The executable's file name without its folder, cut before its first
    // ".", every character after the first in lower case.
    static QString DefaultTitle(const QString &executablePath);

    // The error report: a message box captioned with the title, whose text
    // is the message with a period added unless it already ends in one or in
    // a character below it, such as ")".
    void ShowException(const std::exception &error);
    static QString ReportText(const QString &message);
    // Where set, receives each report instead of the message box.
    std::function<void(const QString &caption, const QString &text)> OnException;

    // The form whose window holds a widget, if any.
    TForm *FormOf(const QWidget *widget) const;
    // Whether an object is the window, or the top widget, of a form not on view.
    bool ClosedFormAt(const QObject *receiver) const;

private:
    class Input;
    std::unique_ptr<QObject> input_;
    TForm *mainForm_ = nullptr;
    QString title_;
};

extern TApplication *Application;

// The web engine and the media system read their settings as Qt's application
// object starts them, so every program that shows or plays the game's content
// the game's way sets them first, through one of these.
void PrepareProgram();
// The same for a tool that shows nothing, which also runs where there is no screen.
void PrepareProgramWithoutScreen();

// The program's start: makes Qt's and our application objects and runs the
// entry point's steps, whose result is the exit code. When one of them throws
// it shows the last-resort "Application Error" report naming the error's
// class; the exit code is then 1.
int RunProgram(int &argc, char **argv, const std::function<int()> &steps);
