// What the firmware upgrade says, in the status line and in "BootLog.txt" (UTF-8). Texts with
// placeholders follow printf conventions.
#pragma once

namespace upgrade::text {

// The procedure's own texts.
inline constexpr const char* kLogStart = "==================== 升级开始 ====================";
inline constexpr const char* kLogImagePath = "固件文件：";
inline constexpr const char* kBootJumpOk = "跳转boot区成功";
inline constexpr const char* kBootJumpFailed = "跳转boot区失败";
inline constexpr const char* kNoDeviceInformation = "读取不到设备信息，下载失败";
// Takes one byte, printed as two upper-case hex digits; a status of 5 prints as 0x05.
inline constexpr const char* kDeviceStatusError = "设备状态码错误:0x%02X，下载失败!";
inline constexpr const char* kDeviceStatus = "设备状态码:0x%02X";
inline constexpr const char* kPreparing = "准备更新应用程序 ...";
inline constexpr const char* kImageContentError = "文件内容异常，下载失败";
inline constexpr const char* kPackageBoth = "当前更新初级+次级软件包";
inline constexpr const char* kPackageSecondary = "当前更新次级软件包";
inline constexpr const char* kPackagePrimary = "当前更新初级软件包";
inline constexpr const char* kModelLength = "机型名实际长度%d;";
inline constexpr const char* kModelMismatch = "机型名错误";
// Takes one byte in lower-case hex; the head record's model field is expected to be padded with
// 0x00.
inline constexpr const char* kModelPaddingError =
    "头行填充位判定错误，填充应为0x00，存在错误填充：0x%02x";
inline constexpr const char* kFirstFrameOk = "首帧数据写入成功";
inline constexpr const char* kSecondFrameOk = "第二帧数据写入成功";
// Takes two bytes printed back to back as four hex digits, so the first argument fills the leading
// pair; 0x01 then 0x02 prints 0x0102.
inline constexpr const char* kUploadStatusError = "FWUPLOAD_STATUS错误，0xD8：0x%02X%02X";
inline constexpr const char* kProgress = "progress bar:%f %%";
inline constexpr const char* kSuccess = "升级成功，重启电源生效";
inline constexpr const char* kLogDone = "==================== 升级完成 ====================";

// The dialog's texts.
inline constexpr const char* kDialogTitle = "电源在线升级";
inline constexpr const char* kLoadButton = "载入更新文件";
inline constexpr const char* kDownloadButton = "下载";
inline constexpr const char* kChooseFile = "请选择更新文件";
inline constexpr const char* kOpenTitle = "打开固件文件";
inline constexpr const char* kOpenFilter = "HEX File(*.hex)";

// The whole-image check, before anything goes to the unit.
inline constexpr const char* kImageUnreadable = "固件文件无法读取，未下载";
inline constexpr const char* kImageBadRecord = "固件文件第%d行不是完整的HEX记录，未下载";
inline constexpr const char* kImageBadChecksum = "固件文件第%d行校验和错误，未下载";
// The type is printed as two hex digits; types above 0x05 count as unknown to the image check.
inline constexpr const char* kImageBadRecordType = "固件文件第%d行记录类型0x%02X未知，未下载";
// Takes the line, then the data length in bytes; each data record must carry one 32-byte frame.
inline constexpr const char* kImageBadDataLength =
    "固件文件第%d行数据长度为%d字节，应为32字节，未下载";
inline constexpr const char* kImageForeignLine = "固件文件第%d行不是HEX记录，未下载";
inline constexpr const char* kImageAfterEnd = "固件文件第%d行位于结束记录之后，未下载";
inline constexpr const char* kImageNoEnd = "固件文件缺少结束记录，文件不完整，未下载";
inline constexpr const char* kImageTooFewFrames = "固件文件数据记录少于两条，未下载";
// Takes the line as an int and the unit's model as a NUL-terminated string for %s.
inline constexpr const char* kImageWrongModel = "固件文件第%d行的机型名与电源型号%s不符，未下载";
// Takes the record count first, then the frame count.
inline constexpr const char* kImageChecked = "固件文件检查通过：%d条记录，%d帧数据";

// Waiting and stopping.
inline constexpr const char* kWaitingForUnit = "首帧已发送，等待电源处理，剩余%d秒 ...";
inline constexpr const char* kStopped = "升级已中止（窗口关闭），未发送离开boot区命令";
inline constexpr const char* kStoppedBySignal = "升级已中止（收到中断信号），未发送离开boot区命令";

// Writes the unit did not take.
inline constexpr const char* kBootJumpWriteFailed = "跳转boot区命令发送失败，下载失败";
// Takes the number of the frame whose write failed.
inline constexpr const char* kFrameWriteFailed = "第%d帧数据写入失败，下载失败";
inline constexpr const char* kLeaveBootWriteFailed = "离开boot区命令发送失败，重启电源后生效";

}  // namespace upgrade::text
