// The crash-report dialog: asks the player to describe what happened and to
// agree to sending the report.
#pragma once

#include "port/types.h"

#include <string>

namespace Orb {

class CrashReportDialog {
public:
    static constexpr int RESULT_OPEN = 0;
    static constexpr int RESULT_SEND = 6;
    static constexpr int RESULT_CANCEL = 2;
    static constexpr int RESULT_CLOSED = -1;

    CrashReportDialog();

    // Shows the dialog and waits for the player: RESULT_SEND, RESULT_CANCEL,
    // or RESULT_CLOSED when it was closed otherwise (at once when no dialog
    // can be shown).
    int DoModal(HWND parent, int width, int height);
    // What the player wrote, when the report is to be sent; empty otherwise.
    const std::string& GetDescription() const { return mDescription; }

    // Longest description kept.
    static constexpr int kMaxDescription = 1023;

private:
    HWND mhParent;
    int mResult;
    std::string mDescription;
};

} // namespace Orb
