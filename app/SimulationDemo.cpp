/*
 * Toggles simulated units with F8: one press unplugs every unit on the simulated bus and keeps its
 * handle, and the next press plugs those same units back and forgets them.
 */
#include "app/SimulationDemo.h"

#include <QShortcut>
#include <QWidget>

#include "sim/SimTransport.h"

SimulationDemo::SimulationDemo(SimTransport& bus, QWidget& window) : QObject(&window), bus_(bus) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F8), &window);
    connect(shortcut, &QShortcut::activated, this, &SimulationDemo::Toggle);
}

void SimulationDemo::Toggle() {
    // A non-empty list means the last press pulled units out, so this press puts them back.
    if (!pulled_.empty()) {
        for (auto& unit : pulled_) {
            bus_.Plug(unit);
        }
        pulled_.clear();
        return;
    }
    for (const std::string& path : bus_.Paths()) {
        if (auto unit = bus_.UnitAt(path)) {
            pulled_.push_back(unit);
            bus_.Unplug(path);
        }
    }
}
