/*
 * Runs one poll of the direct unit: an optional energy clear, the read request, then the reply
 * decoded by CCDataProcessing into a DirectReadings in physical units.
 */
#include "units/DirectUnitPoll.h"

#include "link/CCUsbHid.h"
#include "units/DirectUnitProtocol.h"

DirectReadings PollDirectUnit(CCUsbHid& channel, CCDataProcessing& decoder, bool clearEnergy) {
    if (clearEnergy) {
        // The clear is sent before the read request, so the reply read below comes after it.
        decoder.SendClear(channel);
    }
    const auto request = direct::Request(direct::kCmdRead);
    // A refused write leaves the old reply, which is read again.
    static_cast<void>(channel.Write(request.data(), direct::kRequestSize));
    const CCUsbHid::Reply reply = channel.ReadReply();
    decoder.SetData(reply.data(), direct::kReplySize);

    DirectReadings r;
    // Each dividing getter returns raw / divisor, e.g. a raw input current of 2048 over 1024 gives
    // 2.0 A; temperature is cut to an int toward zero.
    r.rails[kRail5V] = static_cast<float>(decoder.Get5V(direct::kDiv5V));
    r.rails[kRail12V] = static_cast<float>(decoder.Get12V(direct::kDiv12V));
    r.rails[kRail3V3] = static_cast<float>(decoder.Get3V3(direct::kDiv3V3));
    r.rails[kRailMinus12V] = static_cast<float>(decoder.GetMinus12V(direct::kDivMinus12V));
    r.rails[kRail5Vsb] = static_cast<float>(decoder.Get5Vsb(direct::kDiv5Vsb));
    r.energy = static_cast<float>(decoder.GetEnergy(direct::kDivEnergy));
    r.inputVoltage = static_cast<float>(decoder.GetInputVoltage());
    r.inputCurrent = static_cast<float>(decoder.GetInputCurrent(direct::kDivInputCurrent));
    r.inputPower = static_cast<float>(decoder.GetInputPower());
    r.fanSpeed = decoder.GetFanSpeed();
    r.temperature = static_cast<int>(decoder.GetTemperature());
    return r;
}
