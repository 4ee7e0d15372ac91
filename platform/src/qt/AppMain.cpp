// The program's entry: the Qt application, then the application object's
// start-up, which for a dialog program runs the whole session.
#include <QApplication>

#include "platform/App.h"
#include "platform/Exceptions.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    try {
        if (!app->InitInstance())
            return 0;
    } catch (const CException& error) {
        error.ReportError();
        return 1;
    }
    return QApplication::exec();
}
