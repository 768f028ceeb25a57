/*
 * Picks the real HID transport and udev hot-plug source, or else builds a simulated bus with its
 * own hot-plug source and plugs in the scenario that the environment value names. Kinds the
 * scenario does not know are returned and later turned into one warning line, with the value made
 * printable and short.
 */
#include "app/TransportSelection.h"

#include <string_view>

#include "platform/HidApiTransport.h"
#include "platform/UdevHotplugSource.h"
#include "sim/SimHotplugSource.h"
#include "sim/SimScenario.h"
#include "sim/SimTransport.h"

namespace {

constexpr std::string_view kVariable = "VANTORIX_SIMULATE";
constexpr std::string_view kListSeparators = ", \t";
constexpr std::size_t kShownLength = 48;  // longer values are cut, so the line stays short
constexpr std::string_view kCutMark = "...";

// True when the list holds any character other than a comma, space or tab, so "," or " , " alone
// names nothing.
bool NamesAnyKind(std::string_view list) {
    return list.find_first_not_of(kListSeparators) != std::string_view::npos;
}

// Printable ASCII only: the value comes from the environment and goes to a terminal.
std::string Shown(std::string_view value) {
    std::string shown;
    for (const char c : value.substr(0, kShownLength)) {
        shown += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    if (value.size() > kShownLength) {
        shown += kCutMark;
    }
    return shown;
}

}  // namespace

LinkChoice ChooseTransport(const char* simulate) {
    LinkChoice choice;
    if (simulate == nullptr || !NamesAnyKind(simulate)) {
        choice.transport = std::make_unique<HidApiTransport>();
        choice.hotplug = std::make_unique<UdevHotplugSource>();
        return choice;
    }
    auto bus = std::make_unique<SimTransport>();
    choice.hotplug = std::make_unique<SimHotplugSource>(*bus);
    choice.unknownKinds = PlugScenario(*bus, simulate);
    // The raw pointer is taken before ownership moves into transport, and the hot-plug source
    // holds a reference to the same bus.
    choice.simulated = bus.get();
    choice.transport = std::move(bus);
    return choice;
}

std::string UnknownKindsMessage(const std::vector<std::string>& unknownKinds) {
    if (unknownKinds.empty()) {
        return {};
    }
    std::string unknown;
    for (const std::string& kind : unknownKinds) {
        // The kinds are joined with commas before Shown, so the 48-character cut applies to the
        // whole list: a 60-character list shows its first 48 characters and then "...".
        unknown += (unknown.empty() ? "" : ",") + kind;
    }
    std::string message(kVariable);
    message += ": unknown unit kind \"" + Shown(unknown) + "\"; valid kinds: ";
    const auto kinds = SimulatedKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        message += (i == 0 ? "" : ", ") + std::string(kinds[i]);
    }
    return message;
}
