#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"

int main(int argc, char *argv[])
{
    return RunProgram(argc, argv, [] {
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->Run();
    });
}
