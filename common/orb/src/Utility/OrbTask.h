// Cooperative task layers: task nodes in one ring divided into 30 priority
// layers by fixed layer heads, run in ring order, with a pause flag per layer
// and per task, and a broadcast of a command with parameters to every task.
// Ring order: head 0, the tasks of layer 0, head 1, ..., head 29, the tasks
// of layer 29, back to head 0. Main thread only.
#pragma once

#include "Core/OrbMemory.h"
#include "Core/OrbTypes.h"

constexpr u32 TASK_LAYER_MAX = 30;
// Bytes of work area behind the header of a node made by TASK_AddHead or
// TASK_InsertBeforeHead.
constexpr u32 TASK_WORK_SIZE = 256;
// Where those nodes live. The ring never frees a node: whoever unlinks one
// frees it with Orb::Memory::Allocater::Free.
constexpr Orb::Memory::AREA_TYPE TASK_AREA = Orb::Memory::AREA_TYPE_APP;

struct TASK_T;
// Called with the task's node and a command (0 for a plain run).
using TASK_FUNC = void (*)(TASK_T* task, u32 command);

// A message slot: where a message goes (a node's receive fields) or the
// pending message itself (buffer = its data; size unused).
struct TASK_RECEIVE_T {
    void* buffer;
    u32 size;     // bytes copied into the buffer
    u32 type;     // message type
    s32 targetId; // id answered to; -1 for any
};

// The node header; the work area follows it.
struct alignas(16) TASK_T {
    TASK_T* next;
    TASK_T* prev;
    TASK_FUNC function; // null for a layer head
    TASK_RECEIVE_T receive;
    u32 params[9]; // written by a broadcast: the id, four ints, four floats
    u32 layer;
    u32 spare[2];
    u8 paused; // for a head: the whole layer
    u32 spareLast;
};

// Links the 30 heads into an empty ring. Before it, nothing can be added and
// every query answers 0.
void TASK_Init();
TASK_T* TASK_GetHead(u32 layer);
// A new node at the front of the layer's run; its work area, or null.
// `kind` is not kept.
void* TASK_AddHead(u32 layer, TASK_FUNC function, u8 kind);
// A new node at the end of the run of the layer before (layer 29's run for
// layer 0); its work area, or null.
void* TASK_InsertBeforeHead(u32 layer, TASK_FUNC function, u8 kind);
// Link a node the caller owns beside a position; its work area.
void* TASK_LinkAfter(TASK_T* position, TASK_T* node, TASK_FUNC function);
void* TASK_LinkBefore(TASK_T* position, TASK_T* node, TASK_FUNC function);
// Joins the node's neighbours and returns its previous node; the node keeps
// its own links. Null for a null node or one without a previous link; the
// node itself when it has no next link.
TASK_T* TASK_Unlink(TASK_T* node);
void* TASK_GetWork(TASK_T* node);
// Runs the node's function with command 0.
void TASK_Exec(TASK_T* node);
// Runs every task in ring order; with respectPause, paused tasks and the
// tasks of paused layers are skipped.
void TASK_ExecAll(bool respectPause);
void TASK_SetPause(u32 layer, u8 paused);
// 0 for a layer above 29.
u8 TASK_IsPaused(u32 layer);
bool TASK_IsAnyPaused();
// Nodes with a function in the ring.
u32 TASK_Count();
u32 TASK_NextCounter();
void TASK_SetCounter(u32 value);
u32 TASK_GetCounter();
void TASK_InitReceive(TASK_RECEIVE_T* record);
// The nine parameter words (zeros for null), the first then the id.
void TASK_SetParams(TASK_T* node, u32 id, const u32 params[9]);
// Raises the pending message that the next broadcast delivers to every task
// whose receive fields match (targetId -1: any id).
void TASK_SetMessage(void* data, u32 type, s32 targetId);
bool TASK_IsMessageFor(const TASK_T* node);
void TASK_ReceiveMessage(TASK_T* node);
// Delivers the pending message, sets the parameters and calls every task
// with the command, whatever its pause state; then clears the message.
void TASK_Broadcast(u32 command, u32 id, const u32 params[9]);
void TASK_BroadcastInt(u32 command, u32 id, s32 a, s32 b, s32 c, s32 d);
void TASK_BroadcastFloat(u32 command, u32 id, f32 a, f32 b, f32 c, f32 d);
