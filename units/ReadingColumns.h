// Every reading a unit reports, listed once: its key (the unit is part of the name), a label for
// people, the unit, and how to read it from the unit's model. The terminal table, the JSON object
// and the CSV log are all made from these lists, so a reading added here shows up in each.
#pragma once

#include <span>
#include <string>
#include <string_view>

class Device;

enum class UnitKind { kDirect, kBridged };

struct ReadingColumn {
    std::string_view key;    // e.g. "rail_12v_voltage_v"
    std::string_view label;  // e.g. "+12V voltage"
    std::string_view unit;   // "V", "A", "W", "Hz", "C", "RPM", "%", "kWh"
    int decimals;            // digits after the point when shown to people
    // The latest reading, as the unit gave it (a float reading keeps its own shortest digits).
    double (*value)(const Device& unit);
};

// A float reading as a double that prints as the float's own shortest digits (12.03, not
// 12.029999732971191).
double WidenReading(float reading);

UnitKind KindOf(const Device& unit);
std::string_view KindName(UnitKind kind);  // "direct" or "bridged"
// The readings of a kind, in the order they are shown.
std::span<const ReadingColumn> ReadingColumnsFor(UnitKind kind);

// What the unit says about itself; empty where the kind does not report it.
struct UnitIdentity {
    std::string model;
    std::string firmware;
    std::string serial;
};
UnitIdentity IdentityOf(const Device& unit);
