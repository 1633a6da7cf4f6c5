/*
 * Runs the modal crash-report dialog in Japanese or English, by the user's locale, and keeps the
 * written text only when the answer is to send.
 */
#include "Debug/OrbCrashReportDialog.h"

#include "port/crash.h"
#include "port/file.h"

namespace Orb {

CrashReportDialog::CrashReportDialog() : mhParent(nullptr), mResult(RESULT_CLOSED)
{
}

int CrashReportDialog::DoModal(HWND parent, int width, int height)
{
    mhParent = parent;
    mResult = RESULT_OPEN;
    // Text from an earlier run must not survive a cancel.
    mDescription.clear();
    const bool japanese = GetUserDefaultLCID() == LCID_JAPANESE;
    char description[kMaxDescription + 1] = {};
    OS_CRASH_REPORT_DIALOG dialog {};
    dialog.title = "Crash Report";
    dialog.label = japanese ? "不具合発生時の状況やご連絡先などをお書きください。\r\n"
                            : "Please describe the situation in which the trouble occurred.\r\n";
    dialog.sendText = japanese ? "不具合情報送信" : "Send to Server";
    dialog.sendId = RESULT_SEND;
    dialog.cancelText = japanese ? "キャンセル" : "Cancel";
    dialog.cancelId = RESULT_CANCEL;
    dialog.description = description;
    dialog.descriptionSize = sizeof(description);
    const int answer = OS_ShowCrashReportDialog(mhParent, width, height, &dialog);
    if (answer == RESULT_SEND) {
        // Ends the text at 1023 bytes even if the dialog filled the whole buffer.
        description[kMaxDescription] = '\0';
        mDescription = description;
        mResult = RESULT_SEND;
    } else {
        // An answer that is neither button counts as closed.
        mResult = answer == RESULT_CANCEL ? RESULT_CANCEL : RESULT_CLOSED;
    }
    return mResult;
}

} // namespace Orb
