// The program `ovrida`: the app with its analysis screens, in a desktop window or headless.
#include "analysis/AnalysisScreens.h"
#include "program/Program.h"

int main(int argc, char** argv) {
    endOnUncaughtFailure();
    registerAnalysisScreens();
    return ovridaMain(argc, argv);
}
