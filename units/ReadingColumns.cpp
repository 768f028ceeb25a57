/*
 * Defines one fixed reading table per unit kind, and the lookups over them. KindOf tells the kinds
 * apart by whether the Device is a DeviceHID, and ReadingColumnsFor hands out the matching table.
 * Each column's function pointer pulls one atomic value from the model. Float readings pass
 * through Widen, so the double keeps the float's shortest decimal form. Bridged-only fields are
 * reached by a static cast, which holds only for columns in the bridged table.
 */
#include "units/ReadingColumns.h"

#include <array>
#include <charconv>

#include "units/DeviceHID.h"

namespace {

// A float reading widened so that it prints as the float's own shortest digits (12.03, not
// 12.029999732971191).
double Widen(float reading) {
    // 32 characters is more than the longest shortest form of a float needs, such as
    // -1.1754944e-38.
    std::array<char, 32> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), reading);
    // If parsing fails, the plain widening of the float is kept as the result.
    double widened = reading;
    // Parses to the double nearest the float's shortest digits: 12.03f prints as 12.03 and parses
    // back as the double 12.03, not as the float's exact binary value.
    std::from_chars(text.data(), written.ptr, widened);
    return widened;
}

const DeviceHID& Bridged(const Device& unit) {
    // Only reached through the bridged list, which KindOf hands out for a DeviceHID.
    return static_cast<const DeviceHID&>(unit);
}

// The template argument fixes the rail index at compile time, so each column can hold a plain
// function pointer with no captured state.
template <int kRail>
double DirectRail(const Device& u) {
    return Widen(u.rails[kRail].load());
}
template <int kRail>
double RailVoltage(const Device& u) {
    return Widen(Bridged(u).railVoltage[kRail].load());
}
template <int kRail>
double RailCurrent(const Device& u) {
    return Widen(Bridged(u).railCurrent[kRail].load());
}
template <int kRail>
double RailPower(const Device& u) {
    return Widen(Bridged(u).railPower[kRail].load());
}

// Fan speed and temperature are converted straight to double, without Widen.
double FanSpeed(const Device& u) {
    return u.fanSpeed.load();
}
double Temperature(const Device& u) {
    return u.temperature.load();
}

// Bridged rails, in the unit's order.
enum BridgedRail { kBridged12V = 0, kBridged5V, kBridged3V3, kBridged5Vsb };

// Captureless lambdas convert to function pointers, which lets the table be constexpr. The order
// here is both the display order and the order of a sample's values.
constexpr ReadingColumn kDirectColumns[] = {
    {"ac_input_voltage_v", "AC input voltage", "V", 1,
     [](const Device& u) { return Widen(u.inputVoltage.load()); }},
    {"ac_input_current_a", "AC input current", "A", 2,
     [](const Device& u) { return Widen(u.inputCurrent.load()); }},
    {"ac_input_power_w", "AC input power", "W", 1,
     [](const Device& u) { return Widen(u.inputPower.load()); }},
    {"output_power_estimate_w", "Output power (estimate)", "W", 0,
     [](const Device& u) { return static_cast<double>(u.outputPowerEstimate.load()); }},
    {"rail_12v_voltage_v", "+12V voltage", "V", 2, DirectRail<kRail12V>},
    {"rail_5v_voltage_v", "+5V voltage", "V", 2, DirectRail<kRail5V>},
    {"rail_3v3_voltage_v", "+3.3V voltage", "V", 2, DirectRail<kRail3V3>},
    {"rail_minus12v_voltage_v", "-12V voltage", "V", 2, DirectRail<kRailMinus12V>},
    {"rail_5vsb_voltage_v", "+5Vsb voltage", "V", 2, DirectRail<kRail5Vsb>},
    {"energy_kwh", "Energy", "kWh", 3, [](const Device& u) { return Widen(u.energy.load()); }},
    {"temperature_c", "Temperature", "C", 0, Temperature},
    {"fan_speed_rpm", "Fan speed", "RPM", 0, FanSpeed},
};

// These 25 entries fill kMaxReadingColumns exactly. ReadingHistory::Record keeps only that many
// values, so a column added here is not recorded unless the constant grows.
constexpr ReadingColumn kBridgedColumns[] = {
    {"ac_input_voltage_v", "AC input voltage", "V", 1,
     [](const Device& u) { return Widen(Bridged(u).acInputVoltage.load()); }},
    {"ac_input_current_a", "AC input current", "A", 2,
     [](const Device& u) { return Widen(Bridged(u).acInputCurrent.load()); }},
    {"ac_input_power_w", "AC input power", "W", 1,
     [](const Device& u) { return Widen(Bridged(u).acInputPower.load()); }},
    {"ac_frequency_hz", "AC frequency", "Hz", 1,
     [](const Device& u) { return Widen(Bridged(u).acFrequency.load()); }},
    {"rail_12v_voltage_v", "+12V voltage", "V", 2, RailVoltage<kBridged12V>},
    {"rail_12v_current_a", "+12V current", "A", 2, RailCurrent<kBridged12V>},
    {"rail_12v_power_w", "+12V power", "W", 1, RailPower<kBridged12V>},
    {"rail_5v_voltage_v", "+5V voltage", "V", 2, RailVoltage<kBridged5V>},
    {"rail_5v_current_a", "+5V current", "A", 2, RailCurrent<kBridged5V>},
    {"rail_5v_power_w", "+5V power", "W", 1, RailPower<kBridged5V>},
    {"rail_3v3_voltage_v", "+3.3V voltage", "V", 2, RailVoltage<kBridged3V3>},
    {"rail_3v3_current_a", "+3.3V current", "A", 2, RailCurrent<kBridged3V3>},
    {"rail_3v3_power_w", "+3.3V power", "W", 1, RailPower<kBridged3V3>},
    {"rail_5vsb_voltage_v", "+5Vsb voltage", "V", 2, RailVoltage<kBridged5Vsb>},
    {"rail_5vsb_current_a", "+5Vsb current", "A", 2, RailCurrent<kBridged5Vsb>},
    {"rail_5vsb_power_w", "+5Vsb power", "W", 1, RailPower<kBridged5Vsb>},
    {"output_power_w", "Output power", "W", 1,
     [](const Device& u) { return Widen(Bridged(u).outputPower.load()); }},
    {"efficiency_percent", "Efficiency", "%", 1,
     [](const Device& u) { return Widen(Bridged(u).efficiency.load()); }},
    {"temperature_c", "Temperature", "C", 0, Temperature},
    {"hv_side_temperature_c", "HV side temperature", "C", 1,
     [](const Device& u) { return Widen(Bridged(u).hvSideTemperature.load()); }},
    {"lv_side_temperature_c", "LV side temperature", "C", 1,
     [](const Device& u) { return Widen(Bridged(u).lvSideTemperature.load()); }},
    {"fan_speed_rpm", "Fan speed", "RPM", 0, FanSpeed},
    {"rated_output_power_w", "Rated output power", "W", 0,
     [](const Device& u) { return Widen(Bridged(u).ratedOutputPower.load()); }},
    {"rated_output_current_a", "Rated output current", "A", 1,
     [](const Device& u) { return Widen(Bridged(u).ratedOutputCurrent.load()); }},
    {"rated_input_current_a", "Rated input current", "A", 1,
     [](const Device& u) { return Widen(Bridged(u).ratedInputCurrent.load()); }},
};

}  // namespace

double WidenReading(float reading) {
    return Widen(reading);
}

UnitKind KindOf(const Device& unit) {
    // dynamic_cast needs Device to be polymorphic. Any class other than DeviceHID counts as
    // direct.
    return dynamic_cast<const DeviceHID*>(&unit) != nullptr ? UnitKind::kBridged
                                                            : UnitKind::kDirect;
}

std::string_view KindName(UnitKind kind) {
    return kind == UnitKind::kBridged ? "bridged" : "direct";
}

// The spans point into static tables, so they stay valid for the program's whole life.
std::span<const ReadingColumn> ReadingColumnsFor(UnitKind kind) {
    if (kind == UnitKind::kBridged) {
        return kBridgedColumns;
    }
    return kDirectColumns;
}

UnitIdentity IdentityOf(const Device& unit) {
    if (KindOf(unit) != UnitKind::kBridged) {
        return {};  // the direct unit's reply carries readings only
    }
    const DeviceHID& bridged = Bridged(unit);
    // Each Get takes its own lock, so the three texts are read one after another and may come from
    // different replacements.
    return {bridged.modelName.Get().toStdString(), bridged.firmwareVersionText.Get().toStdString(),
            bridged.serialText.Get().toStdString()};
}
