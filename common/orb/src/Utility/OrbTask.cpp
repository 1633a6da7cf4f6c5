/*
 * Runs tasks held in one circular list that passes through the layer heads; a head has no function
 * and is followed by its layer's nodes up to the next head. TASK_Init must close the ring first;
 * until then the add functions return null and walks visit nothing. TASK_ExecAll calls the tasks
 * with command 0, while TASK_Broadcast gives each task a command and parameters, and copies the
 * message left by TASK_SetMessage into those that match it.
 */
#include "Utility/OrbTask.h"

#include "Debug/OrbLogger.h"

#include <bit>
#include <cstring>

namespace {

struct TaskLayer {
    TASK_T heads[TASK_LAYER_MAX];
    TASK_T* first; // null until TASK_Init
    u32 counter;
};

TaskLayer S_TaskLayer;
TASK_RECEIVE_T s_pending = {nullptr, 0, 0, -1};

bool ValidLayer(u32 layer)
{
    ORB_ASSERT(layer < TASK_LAYER_MAX);
    return S_TaskLayer.first && layer < TASK_LAYER_MAX;
}

// The fields every newly linked node starts with.
void Prepare(TASK_T* node, TASK_FUNC function, u32 layer)
{
    node->function = function;
    TASK_InitReceive(&node->receive);
    std::memset(node->params, 0, sizeof(node->params));
    node->layer = layer;
    node->spare[0] = 0;
    node->spare[1] = 0;
    node->paused = 0;
    node->spareLast = 0;
}

void LinkBetween(TASK_T* prev, TASK_T* node, TASK_T* next)
{
    node->prev = prev;
    node->next = next;
    prev->next = node;
    next->prev = node;
}

TASK_T* NewNode()
{
    // The task's work area lies directly behind the node in the same block, where TASK_GetWork
    // finds it. It is not cleared here.
    return static_cast<TASK_T*>(Orb::Memory::Allocater::Malloc(sizeof(TASK_T) + TASK_WORK_SIZE, TASK_AREA));
}

// Calls visit(node) for every node from head 0 round the ring; the next node
// is read first, so a task may unlink itself.
template <class Visit>
void Walk(Visit visit)
{
    TASK_T* const start = S_TaskLayer.first;
    if (!start) {
        return;
    }
    TASK_T* node = start;
    do {
        // A task must therefore not free the node after its own. A node it links directly behind
        // itself is first reached on the next walk.
        TASK_T* next = node->next;
        visit(node);
        node = next;
    } while (node && node != start);
}

} // namespace

void TASK_Init()
{
    TASK_T* heads = S_TaskLayer.heads;
    for (u32 i = 0; i < TASK_LAYER_MAX; ++i) {
        Prepare(&heads[i], nullptr, i);
        heads[i].next = &heads[(i + 1) % TASK_LAYER_MAX];
        // Adding TASK_LAYER_MAX before subtracting keeps the unsigned index of head 0 from
        // wrapping; its predecessor is the last head.
        heads[i].prev = &heads[(i + TASK_LAYER_MAX - 1) % TASK_LAYER_MAX];
    }
    S_TaskLayer.first = &heads[0];
    S_TaskLayer.counter = 0;
    TASK_InitReceive(&s_pending);
}

TASK_T* TASK_GetHead(u32 layer)
{
    return ValidLayer(layer) ? &S_TaskLayer.first[layer] : nullptr;
}

void* TASK_AddHead(u32 layer, TASK_FUNC function, u8)
{
    if (!ValidLayer(layer)) {
        return nullptr;
    }
    TASK_T* node = NewNode();
    if (!node) {
        return nullptr;
    }
    // Linked right behind the head, so the newest task of a layer runs first.
    return TASK_LinkAfter(&S_TaskLayer.first[layer], node, function);
}

void* TASK_InsertBeforeHead(u32 layer, TASK_FUNC function, u8)
{
    if (!ValidLayer(layer)) {
        return nullptr;
    }
    TASK_T* node = NewNode();
    if (!node) {
        return nullptr;
    }
    // The place before a head is the end of the previous layer; for layer 0 that is the end of the
    // last layer.
    return TASK_LinkBefore(&S_TaskLayer.first[layer], node, function);
}

void* TASK_LinkAfter(TASK_T* position, TASK_T* node, TASK_FUNC function)
{
    Prepare(node, function, position->layer);
    LinkBetween(position, node, position->next);
    return TASK_GetWork(node);
}

void* TASK_LinkBefore(TASK_T* position, TASK_T* node, TASK_FUNC function)
{
    // The layer comes from the node in front, because before a head the new node belongs to the
    // layer that ends there.
    Prepare(node, function, position->prev->layer);
    LinkBetween(position->prev, node, position);
    return TASK_GetWork(node);
}

TASK_T* TASK_Unlink(TASK_T* node)
{
    if (!node) {
        return nullptr;
    }
    // A node without a successor is taken as not linked and is returned itself.
    if (!node->next) {
        return node;
    }
    if (!node->prev) {
        return nullptr;
    }
    node->prev->next = node->next;
    node->next->prev = node->prev;
    // Returns the predecessor. The removed node keeps its own links, and nothing is freed here.
    return node->prev;
}

void* TASK_GetWork(TASK_T* node)
{
    return node + 1;
}

void TASK_Exec(TASK_T* node)
{
    if (node->function) {
        node->function(node, 0);
    }
}

void TASK_ExecAll(bool respectPause)
{
    bool layerPaused = false;
    Walk([&](TASK_T* node) {
        if (!node->function) {
            // A head comes before its tasks, so its flag holds for the nodes that follow until the
            // next head replaces it.
            layerPaused = node->paused != 0;
            return;
        }
        if (respectPause && (node->paused || layerPaused)) {
            return;
        }
        node->function(node, 0);
    });
}

void TASK_SetPause(u32 layer, u8 paused)
{
    if (ValidLayer(layer)) {
        S_TaskLayer.first[layer].paused = paused;
    }
}

u8 TASK_IsPaused(u32 layer)
{
    if (!S_TaskLayer.first || layer >= TASK_LAYER_MAX) {
        return 0;
    }
    return S_TaskLayer.first[layer].paused;
}

bool TASK_IsAnyPaused()
{
    for (u32 i = 0; i < TASK_LAYER_MAX; ++i) {
        if (TASK_IsPaused(i)) {
            return true;
        }
    }
    return false;
}

u32 TASK_Count()
{
    u32 count = 0;
    Walk([&](TASK_T* node) {
        if (node->function) {
            ++count;
        }
    });
    return count;
}

u32 TASK_NextCounter()
{
    return ++S_TaskLayer.counter;
}

void TASK_SetCounter(u32 value)
{
    S_TaskLayer.counter = value;
}

u32 TASK_GetCounter()
{
    return S_TaskLayer.counter;
}

void TASK_InitReceive(TASK_RECEIVE_T* record)
{
    record->buffer = nullptr;
    record->size = 0;
    record->type = 0;
    record->targetId = -1;
}

void TASK_SetParams(TASK_T* node, u32 id, const u32 params[9])
{
    if (params) {
        std::memcpy(node->params, params, sizeof(node->params));
    } else {
        std::memset(node->params, 0, sizeof(node->params));
    }
    // Written last, so the id replaces whatever params held in its first element.
    node->params[0] = id;
}

void TASK_SetMessage(void* data, u32 type, s32 targetId)
{
    s_pending.buffer = data;
    s_pending.size = 0;
    s_pending.type = type;
    s_pending.targetId = targetId;
}

bool TASK_IsMessageFor(const TASK_T* node)
{
    // A negative target reaches receivers with any id, provided the type matches and they have set
    // a buffer.
    return s_pending.buffer && node->receive.buffer && s_pending.type == node->receive.type &&
           (s_pending.targetId < 0 || s_pending.targetId == node->receive.targetId);
}

void TASK_ReceiveMessage(TASK_T* node)
{
    if (s_pending.buffer && node->receive.buffer) {
        // The receiver's size decides how much is copied, so the sender's data must be at least
        // that long.
        std::memcpy(node->receive.buffer, s_pending.buffer, node->receive.size);
    }
}

void TASK_Broadcast(u32 command, u32 id, const u32 params[9])
{
    // Restarts the numbering, so the first TASK_NextCounter call made by a task during this
    // broadcast gives 1.
    S_TaskLayer.counter = 0;
    Walk([&](TASK_T* node) {
        if (!node->function) {
            return;
        }
        if (TASK_IsMessageFor(node)) {
            // The message and the parameters are put in place before the call, so the task can
            // read both from its node.
            TASK_ReceiveMessage(node);
        }
        TASK_SetParams(node, id, params);
        node->function(node, command);
    });
    // A message serves a single broadcast; its data must stay valid until then.
    TASK_InitReceive(&s_pending);
}

void TASK_BroadcastInt(u32 command, u32 id, s32 a, s32 b, s32 c, s32 d)
{
    const u32 params[9] = {id, static_cast<u32>(a), static_cast<u32>(b), static_cast<u32>(c), static_cast<u32>(d), 0, 0, 0, 0};
    TASK_Broadcast(command, id, params);
}

void TASK_BroadcastFloat(u32 command, u32 id, f32 a, f32 b, f32 c, f32 d)
{
    // Integers travel in elements 1..4 and floats in 5..8. The floats keep their bit pattern, so
    // 1.0 arrives as 0x3F800000 and must be read back by a bit cast, not a conversion.
    const u32 params[9] = {id, 0, 0, 0, 0, std::bit_cast<u32>(a), std::bit_cast<u32>(b), std::bit_cast<u32>(c),
                           std::bit_cast<u32>(d)};
    TASK_Broadcast(command, id, params);
}
