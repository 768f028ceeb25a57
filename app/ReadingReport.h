// The readings of one poll as the terminal shows them: an aligned table with units, a header and
// one aligned row per poll for following, or one JSON object. Every format lists the unit's
// reading columns, so each reading appears in all of them.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <string>

#include "units/ReadingColumns.h"

class Device;

namespace readingreport {

// ISO 8601 with the local offset from UTC, e.g. "2026-12-13T06:41:24+01:00".
QString Timestamp(const QDateTime& at);
// A reading for a machine: the shortest digits that give it back; empty when it is not a number.
std::string MachineNumber(double value);

std::string Table(const Device& unit, const QDateTime& at);
std::string FollowHeader(UnitKind kind);
std::string FollowRow(const Device& unit, const QDateTime& at);
// One line: the timestamp, the unit's kind and identity (null where the kind reports none) and
// every reading as a number, keyed with its unit.
QByteArray Json(const Device& unit, const QDateTime& at);

}  // namespace readingreport
