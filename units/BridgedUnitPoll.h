// One poll of the bridged unit over the bridge chip: identity, ratings, temperatures, fan, the bulk
// telemetry and status pages, then the user's pending fan choice. Every reply's packet error code
// is checked. The result is plain news: a reading that is absent was not read (the transaction
// failed) and keeps its old value; a bad packet error code gives 0 or an empty text.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/LinkStatus.h"
#include "units/BridgedUnitProtocol.h"

class CCUsbHid;

// What the next poll sends to the fan (the request mailbox the UI fills and the poll empties).
enum FanRequest { kFanNothingToSend = 0, kFanSendAutomatic = 1, kFanSendCustomDuty = 2 };

struct BridgedSample {
    using Reading = std::optional<float>;
    using Rails = std::array<Reading, bridged::kRailCount>;  // +12V, +5V, +3.3V, +5Vsb

    Reading fanSpeed;           // RPM
    Reading lvSideTemperature;  // degrees C
    Reading hvSideTemperature;
    Reading temperature;
    Reading ratedInputCurrent;  // A
    Reading ratedOutputPower;   // W
    Reading ratedOutputCurrent;
    std::optional<std::vector<std::uint8_t>> reportedModel;  // MFR_MODEL's name bytes, PEC good
    std::optional<std::string> serialText;
    std::optional<std::string> firmwareVersionText;

    // The bulk page answered (intact or damaged). A damaged page clears what it carries except
    // the efficiency, and leaves the output power as it was.
    bool bulkPageAnswered = false;
    Reading acInputVoltage;
    Reading acInputCurrent;
    Reading acInputPower;
    Reading efficiency;   // percent
    Reading outputPower;  // sum of the rails' powers; only from an intact page
    Rails railVoltage;
    Rails railCurrent;
    Rails railPower;

    Reading acFrequency;  // Hz
};

class BridgedUnitPoll {
  public:
    using ReadBuffer = std::array<std::uint8_t, bridged::kReadLength>;

    explicit BridgedUnitPoll(CCUsbHid& channel) : channel_(channel) {}

    // `fanRequest` is taken (or put back when the unit refused the duty); `fanDuty` is the custom
    // duty in percent.
    BridgedSample Run(std::atomic<int>& fanRequest, const std::atomic<int>& fanDuty);

    // The model name for a rated output power (exact comparison; unknown ratings read "ZR4PA").
    static std::string ModelNameFor(float ratedOutputPower);
    // Serial text: letters, digits, space, '_' and '-' are kept, every other byte is dropped.
    static std::string SerialTextFrom(std::span<const std::uint8_t> bytes);
    // Firmware version text from an MFR_REVISION reply, e.g. "QX-1.02-1.003".
    static std::string FirmwareVersionTextFrom(const ReadBuffer& reply);

    enum class OnFailure { kKeepBridge, kResetBridge };

  private:
    // One PMBus read (command write, then 32 bytes) into the read buffer.
    LinkResult<> Transact(std::uint8_t command);
    // The PEC over the address bytes, the command and the first `checkedLength` reply bytes.
    LinkResult<> CheckPec(std::uint8_t command, int checkedLength) const;
    // A read whose PEC sits right after a fixed number of reply bytes.
    LinkResult<> ReadChecked(std::uint8_t command, int checkedLength);
    // A block read: byte count, text, PEC; a count that puts the PEC past the bytes read fails it.
    LinkResult<> ReadBlock(std::uint8_t command);
    void Fail(OnFailure onFailure);

    void PollWord(std::uint8_t command, OnFailure onFailure, BridgedSample::Reading& destination);
    void PollModel(BridgedSample& sample);
    void PollSerial(BridgedSample& sample);
    void PollRevision(BridgedSample& sample);
    void SendManufacturerRequest(std::span<const std::uint8_t> request);
    void PollBulk(BridgedSample& sample);
    void PollStatus(BridgedSample& sample);
    void SendFanCommand(std::atomic<int>& fanRequest, const std::atomic<int>& fanDuty);

    CCUsbHid& channel_;
    ReadBuffer readBuffer_{};  // reused by every step; a failed read leaves it as it was
};
