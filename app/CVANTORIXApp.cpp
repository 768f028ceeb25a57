#include "app/CVANTORIXApp.h"

#include <cstdio>
#include <cstdlib>

#include "app/CMFCVANTORIXDlg.h"
#include "app/SimulationDemo.h"
#include "app/TransportSelection.h"
#include "link/Pacer.h"

int CVANTORIXApp::Run() {
    LinkChoice link = ChooseTransport(std::getenv("VANTORIX_SIMULATE"));
    if (const std::string message = UnknownKindsMessage(link.unknownKinds); !message.empty()) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    SleepingPacer pacer;
    CMFCVANTORIXDlg window(*link.transport, pacer);
    window.SetHotplugSource(link.hotplug.get());
    window.SetAccessNotice(&accessNotice_);
    if (link.simulated != nullptr) {
        new SimulationDemo(*link.simulated, window);  // owned by the window
    }
    window.OnInitDialog();
    if (!window.endRequested()) {  // a picture that failed to load ends the program
        window.exec();
    }
    return 0;
}
