// Files dropped onto a window: SDL's drop events become one WM_DROPFILES
// per drop, with the drop handle the window procedure reads and finishes.
#include "window_internal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct HDROP__ {
    std::vector<std::string> files;
};

namespace {

struct Drops {
    std::mutex lock;
    // Handles posted and not finished yet: anything else is refused.
    std::set<HDROP> live;
    // Drops between SDL's begin and complete events, by SDL window id.
    std::map<Uint32, HDROP> pending;
};

Drops& TheDrops()
{
    static Drops drops;
    return drops;
}

// Hands a drop to its window, or frees it when the window is gone.
void PostDrop(Uint32 sdlId, HDROP drop)
{
    HWND window = lvwin::FromSdlId(sdlId);
    if (!window) {
        window = lvwin::FirstWindow();
    }
    if (!window || drop->files.empty()) {
        delete drop;
        return;
    }
    {
        Drops& drops = TheDrops();
        std::lock_guard<std::mutex> guard(drops.lock);
        drops.live.insert(drop);
    }
    lvwin::QueueMessage(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
}

} // namespace

namespace lvwin {

void TranslateDropEvent(const SDL_DropEvent& event)
{
    // The receiver owns the text SDL hands over.
    std::string file;
    if (event.file) {
        file = event.file;
        SDL_free(event.file);
    }
    Drops& drops = TheDrops();
    HDROP ready = nullptr;
    {
        std::lock_guard<std::mutex> guard(drops.lock);
        const auto found = drops.pending.find(event.windowID);
        switch (event.type) {
        case SDL_DROPBEGIN:
            if (found == drops.pending.end()) {
                drops.pending[event.windowID] = new HDROP__;
            }
            break;
        case SDL_DROPFILE:
            if (found != drops.pending.end()) {
                found->second->files.push_back(file);
            } else {
                // A file without a begin event is a drop of its own.
                ready = new HDROP__;
                ready->files.push_back(file);
            }
            break;
        case SDL_DROPCOMPLETE:
            if (found != drops.pending.end()) {
                ready = found->second;
                drops.pending.erase(found);
            }
            break;
        default:
            // Dropped text is not a file.
            break;
        }
    }
    if (ready) {
        PostDrop(event.windowID, ready);
    }
}

void FinishDropMessages(const std::vector<MSG>& messages)
{
    for (const MSG& msg : messages) {
        if (msg.message == WM_DROPFILES) {
            DragFinish(reinterpret_cast<HDROP>(msg.wParam));
        }
    }
}

} // namespace lvwin

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size)
{
    Drops& drops = TheDrops();
    std::lock_guard<std::mutex> guard(drops.lock);
    if (!drops.live.count(drop)) {
        return 0;
    }
    if (index == DRAGQUERY_COUNT) {
        return static_cast<UINT>(drop->files.size());
    }
    if (index >= drop->files.size()) {
        return 0;
    }
    const std::string& path = drop->files[index];
    if (!file) {
        return static_cast<UINT>(path.size());
    }
    if (size == 0) {
        return 0;
    }
    const std::size_t length = std::min<std::size_t>(path.size(), size - 1);
    std::memcpy(file, path.data(), length);
    file[length] = '\0';
    return static_cast<UINT>(length);
}

void DragFinish(HDROP drop)
{
    Drops& drops = TheDrops();
    std::lock_guard<std::mutex> guard(drops.lock);
    if (drops.live.erase(drop)) {
        delete drop;
    }
}
