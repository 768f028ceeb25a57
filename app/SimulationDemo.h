// A demonstration aid when the units are simulated: F8 pulls every simulated unit out, and the
// next F8 plugs them back in, so hot-plug handling can be watched without hardware.
#pragma once

#include <QObject>
#include <memory>
#include <vector>

class QWidget;
class SimTransport;
class SimUnit;

class SimulationDemo final : public QObject {
    Q_OBJECT

  public:
    // Installs the F8 shortcut on `window`; the bus must outlive this object.
    SimulationDemo(SimTransport& bus, QWidget& window);

    // Pulls every unit out, or plugs back the ones pulled out last time.
    void Toggle();

  private:
    SimTransport& bus_;
    std::vector<std::shared_ptr<SimUnit>> pulled_;
};
