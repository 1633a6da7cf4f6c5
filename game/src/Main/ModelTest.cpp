/*
 * Runs a model viewer inside the game's own scene: it sets up a stage, the fighter and the
 * effects, then shows one loaded model and edits it with mouse and buttons. The parts share
 * ModelTestState: a dropped file fills it, the update changes the selected row's values and passes
 * them to the model, and the render pass draws the model, the text rows and a marker from it.
 * Initialisation must come before updating and drawing. The render pass releases everything and
 * enters the title once the end flag is set. Two device handlers drop and rebuild the screen-copy
 * texture around a device reset.
 */
#include "Main/ModelTest.h"

#include "Effect/Effect2D.h"
#include "Effect/Effect3D.h"
#include "Effect/PrgEffect.h"
#include "Effect/PrgEffectScreen.h"
#include "Graphics/OrbGraphics.h"
#include "IO/OrbMouse.h"
#include "KIV/KIV_2DObject.h"
#include "KIV/KIV_3DObject.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Font.h"
#include "KIV/KIV_Mesh.h"
#include "KIV/KIV_Primitive.h"
#include "KIV/KIV_ScreenFade.h"
#include "KIV/KIV_Texture.h"
#include "Main/Demo/Main_DemoWindow.h"
#include "Main/DebugView.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Main/Main_GameStep.h"
#include "Main/Main_Hud.h"
#include "Main/Main_Input.h"
#include "Main/Main_Pause.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "SaveData.h"
#include "SoundDS/OrbDSound.h"
#include "System.h"
#include "port/d3d9.h"
#include "port/d3dx9tex.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

// Holds the owning pointers to the loaded model. Whoever overwrites the whole record must have
// called ReleaseModel first, or the model is lost without being freed.
ModelTestStateRecord ModelTestState;

namespace {

constexpr f32 kPi = 3.14159265358979f;
constexpr f32 kFieldOfView = kPi / 4.0f;
constexpr f32 kDegToRad = kPi / 180.0f;
constexpr f32 kRadToDeg = 57.2957763671875f;
constexpr u32 kButtonUp = 0;
constexpr u32 kButtonDown = 1;
constexpr u32 kButtonLeft = 2;
constexpr u32 kButtonRight = 3;
constexpr u32 kActionPause = 6;
// Both free cameras.
constexpr u32 kFreeCameras = 0x30;

// The information box of row k: (320, 324 + 28k), 304 x 24.
constexpr s32 kBoxX = 320;
constexpr s32 kBoxY = 324;
constexpr s32 kBoxPitch = 28;
constexpr s32 kBoxHeight = 24;
// Clicks count up to x = 560, short of the box's right edge at 320 + 304 = 624.
constexpr s32 kClickRight = 560;

bool BlurOff()
{
    return (GameConfig.flags & CONFIG_FLAG_BLUR_OFF) != 0;
}

bool Held(u32 button)
{
    return Input_ButtonPushedOrRepeat(button, true);
}

// -1, 0 or +1 for a pair of direction buttons.
f32 Axis(u32 minus, u32 plus)
{
    // Both buttons of a pair together cancel out to 0. The result is a whole number, so EditBone
    // and EditMaterial can cast it to s32 without loss.
    return (Held(plus) ? 1.0f : 0.0f) - (Held(minus) ? 1.0f : 0.0f);
}

// Picks the mesh whose materials are listed and switched: the X mesh if there is one, else the
// first mesh of the 3D object. Further meshes of an object are out of reach here. Null means no
// model, and callers have to test for it.
tagKIVMESH* MaterialMesh()
{
    ModelTestStateRecord& s = ModelTestState;
    if (s.mesh) {
        return s.mesh;
    }
    if (s.object && s.object->meshCount > 0) {
        return s.object->meshes[0];
    }
    return nullptr;
}

// Clearing the pointers matters as much as freeing: ModelInput, ApplyModel and the drawing code
// take a non-null pointer to mean that a model is loaded.
void ReleaseModel()
{
    KIV_ReleaseMesh(ModelTestState.mesh);
    ModelTestState.mesh = nullptr;
    KIV_Release3DObject(ModelTestState.object);
    ModelTestState.object = nullptr;
}

// Turns a left click into a row number. A box covers 24 pixels of a 28 pixel pitch, so a click in
// the gap below it leaves the selection alone. For example, y = 360 falls in 352 to 376 and
// selects row 1, while y = 350 selects nothing.
void SelectRowByMouse()
{
    const Orb::IO::Mouse* mouse = Orb::IO::Mouse::mpInstance;
    if (!mouse || !(mouse->mFlags & Orb::IO::Mouse::FLAG_DOWN_L)) {
        return;
    }
    const s32 x = Orb::IO::Mouse::PosX(mouse->mPos);
    const s32 y = Orb::IO::Mouse::PosY(mouse->mPos);
    if (x < kBoxX || x > kClickRight) {
        return;
    }
    for (u32 row = 0; row < MODELTEST_ROWS; ++row) {
        const s32 top = kBoxY + static_cast<s32>(row) * kBoxPitch;
        if (y >= top && y <= top + kBoxHeight) {
            ModelTestState.row = row;
        }
    }
}

// The up and down buttons have two uses. With action 2, 3 or 4 held they shift the marker's x, y
// or z offset by 0.01, the lowest action number winning if several are held; with none held they
// step the bone number. The middle mouse button sets the offset back to zero.
void EditBone()
{
    ModelTestStateRecord& s = ModelTestState;
    const Orb::IO::Mouse* mouse = Orb::IO::Mouse::mpInstance;
    if (mouse && (mouse->mFlags & Orb::IO::Mouse::FLAG_DOWN_M)) {
        s.boneOffset = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    const f32 step = Axis(kButtonDown, kButtonUp);
    if (Input_ActionHeld(2, true)) {
        s.boneOffset.x += step * 0.01f;
    } else if (Input_ActionHeld(3, true)) {
        s.boneOffset.y += step * 0.01f;
    } else if (Input_ActionHeld(4, true)) {
        s.boneOffset.z += step * 0.01f;
    } else {
        const s32 bone = static_cast<s32>(s.bone) + static_cast<s32>(step);
        // The clamp is to the fixed limit, not to the loaded model's bone count. DrawMarker checks
        // the real count before it uses the number.
        s.bone = static_cast<u32>(bone < 0 ? 0 : (bone > static_cast<s32>(MODELTEST_BONE_MAX) ? MODELTEST_BONE_MAX : bone));
    }
}

void EditMaterial()
{
    ModelTestStateRecord& s = ModelTestState;
    tagKIVMESH* mesh = MaterialMesh();
    // An empty material list has to leave here, since the wrap below divides by the count.
    if (!mesh || mesh->materialCount == 0) {
        return;
    }
    const s32 count = static_cast<s32>(mesh->materialCount);
    s32 index = static_cast<s32>(s.material) + static_cast<s32>(Axis(kButtonDown, kButtonUp));
    // The remainder of a negative number is negative in C++, so the count is added before the
    // second remainder. With 4 materials, stepping down from 0 gives -1, then -1 + 4 = 3, the last
    // one.
    index = (index % count + count) % count;
    s.material = static_cast<u32>(index);
    // The switch acts on the index just computed, so stepping and switching in the same frame
    // affects the new material.
    if (Input_ActionPushed(2, true) && mesh->enable) {
        mesh->enable[index] = mesh->enable[index] ? 0 : 1;
    }
}

// Copies the edited pose into the loaded model, after input and after a load. An X mesh takes
// three scale factors and has its matrix rebuilt at once, which DrawMarker reads as its frame. A
// 3D object takes a single factor, so scale.x stands for all three; ModelInput changes them by the
// same step to keep them equal.
void ApplyModel()
{
    ModelTestStateRecord& s = ModelTestState;
    if (s.mesh) {
        KIV_SetMeshPos(s.mesh, s.position.x, s.position.y, s.position.z);
        KIV_SetMeshAngle(s.mesh, s.rotation.x, s.rotation.y, s.rotation.z);
        KIV_SetMeshScale(s.mesh, s.scale.x, s.scale.y, s.scale.z);
        KIV_UpdateMeshMtx(s.mesh);
    } else if (s.object) {
        KIV_Set3DObjectPos(s.object, s.position.x, s.position.y, s.position.z);
        KIV_Set3DObjectAngle(s.object, s.rotation.x, s.rotation.y, s.rotation.z);
        KIV_Set3DObjectScaleAll(s.object, s.scale.x);
    }
}

void ModelInput()
{
    ModelTestStateRecord& s = ModelTestState;
    if (!s.mesh && !s.object) {
        return;
    }
    SelectRowByMouse();
    switch (s.row) {
    case MODELTEST_ROW_POSITION: {
        // The step is made in view space and turned by the inverse view matrix, so left and right
        // follow the screen however the camera stands. Transforming it as a normal leaves out the
        // camera's position, which would otherwise be added to the model's.
        const D3DXVECTOR3 step(Axis(kButtonLeft, kButtonRight) * 0.1f, Axis(kButtonDown, kButtonUp) * 0.1f, 0.0f);
        D3DXMATRIX inverse;
        Orb_GetViewInvMtx(&inverse, 0);
        D3DXVECTOR3 turned;
        D3DXVec3TransformNormal(&turned, &step, &inverse);
        s.position += turned;
        break;
    }
    case MODELTEST_ROW_ROTATION:
        // One step is 3 degrees, stored in radians. Up and down turn about x, left and right about
        // y.
        s.rotation.x += Axis(kButtonUp, kButtonDown) * 3.0f * kDegToRad;
        s.rotation.y += Axis(kButtonLeft, kButtonRight) * 3.0f * kDegToRad;
        break;
    case MODELTEST_ROW_SCALE: {
        const f32 step = Axis(kButtonDown, kButtonUp) * 0.005f;
        s.scale += D3DXVECTOR3(step, step, step);
        break;
    }
    case MODELTEST_ROW_BONE:
        EditBone();
        break;
    case MODELTEST_ROW_MATERIAL:
        EditMaterial();
        break;
    default:
        break;
    }
    ApplyModel();
}

// The bone marker: a ring at the offset in the bone's frame and its three axes.
void DrawMarker()
{
    const ModelTestStateRecord& s = ModelTestState;
    const D3DXMATRIX* frame = nullptr;
    if (s.mesh) {
        // An X mesh has no bone choice here: its world matrix is the frame and the bone number is
        // ignored.
        frame = &s.mesh->world;
    } else if (s.object && s.object->meshCount > 0) {
        const tagKIVMESH* mesh = s.object->meshes[0];
        // The bone number can run to 99 whatever the model holds, so it is checked against the
        // count. A number past the end draws no marker.
        if (mesh && mesh->worldBoneMtx && s.bone < mesh->boneCount) {
            frame = &mesh->worldBoneMtx[s.bone];
        }
    }
    if (!frame) {
        return;
    }
    D3DXVECTOR3 point;
    D3DXVec3TransformCoord(&point, &s.boneOffset, frame);
    IDirect3DDevice9* device = OXDX_GetDevice();
    // With the depth test off the marker shows through the model. It has to be switched on again
    // below for whatever is drawn later.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    KIV_RenderCircle(&point, 0.35f, 0xFFFFFF00);
    const u32 colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (int row = 0; row < 3; ++row) {
        // The first three matrix rows are the frame's axes in world space, drawn red, green and
        // blue for x, y and z. They aren't normalised, so a scaled frame gives longer or shorter
        // lines.
        const D3DXVECTOR3 end(point.x + frame->m[row][0], point.y + frame->m[row][1], point.z + frame->m[row][2]);
        KIV_RenderLine(&point, &end, colours[row], colours[row]);
    }
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
}

void DrawInformation()
{
    char line[96];
    for (u32 row = 0; row < MODELTEST_ROWS; ++row) {
        const f32 top = static_cast<f32>(kBoxY + static_cast<s32>(row) * kBoxPitch);
        // The selected row gets a green box, the others a black one, both with alpha 0x80.
        const u32 box = row == ModelTestState.row ? 0x80008000 : 0x80000000;
        KIV_RenderQuad2D(static_cast<f32>(kBoxX), top, 304.0f, static_cast<f32>(kBoxHeight), 16, box);
        ModelTest_FormatLine(row, line, sizeof(line));
        Font_Draw(line, static_cast<f32>(kBoxX), top + 2.0f, 1.0f, 16, 0xFFFFFFFF);
    }
    if (ModelTestState.mesh || ModelTestState.object) {
        DrawMarker();
    }
}

} // namespace

// Sets up the viewer in dependent steps. StageNo is stored and the work object created before
// ModelTest_OnDeviceRestored runs, because that call lights the stage by its number and gives the
// object a texture if it has none.
void ModelTest_Initialize(u32 stage, u32 scene)
{
    Main_ClearPlayBlock();
    FrameCounter = 0;
    StageNo = static_cast<u8>(stage);
    GameSceneNo = static_cast<u8>(scene);
    const D3DPRESENT_PARAMETERS* parameters = OXDX_GetPresentParameters();
    SceneWorkTexture = KIV_Create2DObject(parameters->BackBufferWidth, parameters->BackBufferHeight, 1);
    ModelTest_OnDeviceRestored();
    KIV_SetOrthoProjection(1);
    KIV_SetProjection(kFieldOfView, 0.1f, 3000.0f);
    Main_ClearCounters();
    GameCamera_Reset();
    Effect2D_LoadTextures();
    Effect2D_Initialize();
    Effect3D_LoadMeshes();
    Effect3D_Initialize();
    PrgEffect_Initialize();
    Player_Initialize();
    Stage_Initialize();
    HUD_Load();
    Main_ClearPauseRequests();

    // These settings follow Player_Initialize and Stage_Initialize so that the set-up done there
    // can't overwrite them.
    PlayerState.flags |= PLAYER_FLAG_NOPAD_TEST;
    PlayerState.position = D3DXVECTOR3(-5.0f, 0.0f, 0.0f);
    PlayerState.rotation = D3DXVECTOR3(0.0f, kPi / 2.0f, 0.0f);
    // Resets the record without freeing a model, so an earlier session must have gone through
    // ModelTest_Release.
    ModelTestState = {};
    Stage_SetViewMode(1);
    GameCamera_ApplyViewMode(&ChrCamera, 1);
    GameCamera_ApplyViewMode(&StgCamera, 1);
    GameModeFlags |= GAMEMODE_MODEL_TEST;
    DebugViewFlags |= kFreeCameras;
}

// Advances one frame. Continue mode runs just the fade and its own update. A pause stops the
// cameras too, while the debug freeze leaves them moving, so a frozen scene can still be looked at
// from other sides. In both cases FrameCounter stands still and the model can't be edited.
void ModelTest_Update()
{
    if (GameModeFlags & GAMEMODE_CONTINUE) {
        ScreenFade_Update();
        Continue_Update();
        return;
    }
    if (!(GameModeFlags & GAMEMODE_PAUSE)) {
        GameCamera_Update(&ChrCamera, 0);
        GameCamera_Update(&StgCamera, 1);
    }
    if ((DebugViewFlags & DEBUGVIEW_FREEZE) || (GameModeFlags & GAMEMODE_PAUSE)) {
        Main_UpdatePause();
        return;
    }
    ScreenFade_Update();
    Effect2D_UpdateAll();
    Effect3D_UpdateAll();
    PrgEffect_UpdateAll();
    Player_Update();
    Stage_Update();
    HUD_Update();
    ModelInput();
    if (Input_ActionPushed(kActionPause, false)) {
        Main_Pause();
    }
    ++FrameCounter;
}

// Draws from back to front, switching between the stage and character cameras as the layers need.
// It expects an open Direct3D scene on entry and leaves one open on return, since it ends and
// begins a scene midway.
void ModelTest_Render()
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);

    GameCamera_SetCurrent(&StgCamera, 0);
    Stage_DrawBackground();
    GameCamera_SetCurrent(&ChrCamera, 0);
    Player_Draw();
    if (ModelTestState.mesh) {
        KIV_RenderMesh(ModelTestState.mesh, 0, 1.0f);
    } else if (ModelTestState.object) {
        // The object's scale also stretches its normals, and fixed-function lighting needs unit
        // length. Direct3D renormalises them for this model alone.
        device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
        KIV_Render3DObject(ModelTestState.object);
        device->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
    }
    Effect3D_Draw(0);
    Effect3D_Draw(1);
    GameCamera_SetCurrent(&StgCamera, 0);
    Stage_DrawFlare();
    for (PrgScreenRecord& record : PrgEffectPool8) {
        PrgEffect_DrawRecord(&record, 0, record.state, record.flags, 16, 8);
    }

    // The copy is taken between the two halves of the frame. It therefore holds the 3D scene but
    // not the last effect layer, the fades, the HUD or the text drawn afterwards.
    device->EndScene();
    if (!BlurOff()) {
        KIV_CopyScreenTo2DObject(0.0f, 0.0f, 640.0f, 480.0f, SceneWorkTexture, 0, 0);
    }
    device->BeginScene();
    GameCamera_SetCurrent(&ChrCamera, 0);
    Effect3D_Draw(2);
    ScreenFade_Draw(false);
    Effect2D_DrawAll(0);
    Effect2D_DrawAll(1);
    HUD_Draw();
    DrawInformation();
    Demo_Draw();
    ScreenFade_Draw(true);
    Credits_Draw();
    Pause_Draw();

    // Leaving is handled last, after the final draw call here that uses the textures and meshes
    // about to be freed.
    if (GameModeFlags & GAMEMODE_END) {
        ModelTest_Release();
        System_EnterTitle();
    }
}

void ModelTest_Release()
{
    Effect2D_Release();
    Effect3D_Release();
    PrgEffect_Release();
    // Player_Initialize loaded the fighter; give it back with the rest.
    Player_Release();
    Stage_Release();
    HUD_Release();
    Demo_ReleaseFaces();
    Main_ReleasePause();
    // Both device handlers test this pointer, so clearing it keeps them off the freed object.
    if (SceneWorkTexture) {
        KIV_Release2DObject(SceneWorkTexture);
        SceneWorkTexture = nullptr;
    }
    ReleaseModel();
    OXSND_StopAll(0, 60);
    FrameStep = FRAME_STEP_DEFAULT;
}

// Textures in the default pool must be released before a Direct3D 9 device can be reset. The 2D
// object itself stays; its null texture tells ModelTest_OnDeviceRestored to make a new one.
void ModelTest_OnDeviceLost()
{
    if (SceneWorkTexture && SceneWorkTexture->texture) {
        KIV_ReleaseTexture(SceneWorkTexture->texture);
        SceneWorkTexture->texture = nullptr;
    }
}

// Serves both the first set-up and the return after a reset. The stage lighting is set again
// because a reset loses device state.
void ModelTest_OnDeviceRestored()
{
    Stage_SetLighting(&StageState, StageNo);
    if (SceneWorkTexture && !SceneWorkTexture->texture) {
        IDirect3DDevice9* device = OXDX_GetDevice();
        const D3DPRESENT_PARAMETERS* parameters = OXDX_GetPresentParameters();
        IDirect3DTexture9* texture = nullptr;
        if (SUCCEEDED(D3DXCreateTexture(device, parameters->BackBufferWidth, parameters->BackBufferHeight, 1,
                                        D3DUSAGE_RENDERTARGET, D3DFMT_R8G8B8, D3DPOOL_DEFAULT, &texture)) &&
            texture) {
            SceneWorkTexture->texture = texture;
        }
    }
    // With blur on, the screen is cleared to white and copied, so the work texture starts with
    // known contents instead of whatever memory held.
    if (SceneWorkTexture && !BlurOff()) {
        OXDX_GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
        KIV_StretchScreenTo2DObject(1024, 512, SceneWorkTexture);
    }
}

// Replaces the current model. The old one is released before the file type is known, so a file of
// another type leaves the viewer empty. A null path is treated as an empty one and returns false.
bool ModelTest_LoadDroppedFile(const char* path)
{
    ReleaseModel();
    const std::string full(path ? path : "");
    // Either slash ends the folder part. "models\Hero.X" splits into "models" and "Hero.X", and
    // the extension becomes "x".
    const std::size_t slash = full.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : full.substr(0, slash);
    const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (char& c : extension) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which plain char can give for non-ASCII letters.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    ModelTestStateRecord& s = ModelTestState;
    if (extension == "x") {
        const std::string base = folder.empty() ? std::string() : folder + "/";
        tagKIVMESH* mesh = KIV_LoadMesh(base.c_str(), name.c_str());
        // Clearing the record puts bone, material and position back to 0, so a material index from
        // the old model can't run past the new one's list.
        s = {};
        s.mesh = mesh;
    } else if (extension == "kmf") {
        tagKIV3DOBJ* object = KIV_Load3DObject(full.c_str());
        s = {};
        s.object = object;
    } else {
        return false;
    }
    s.row = MODELTEST_ROW_ROTATION;
    // The start pose is a quarter turn about y, shown as -90.00 in the rotation row. Scale has to
    // be set because the cleared record holds 0.
    s.rotation.y = -kPi / 2.0f;
    s.scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    ApplyModel();
    return s.mesh || s.object;
}

// Writes one row's text, cut to the buffer size by snprintf. Any row number past the bone row
// gives the material line.
void ModelTest_FormatLine(u32 row, char* out, u32 size)
{
    const ModelTestStateRecord& s = ModelTestState;
    switch (row) {
    case MODELTEST_ROW_POSITION:
        std::snprintf(out, size, "  pos:%5.2f,%5.2f,%5.2f", static_cast<double>(s.position.x),
                      static_cast<double>(s.position.y), static_cast<double>(s.position.z));
        break;
    case MODELTEST_ROW_ROTATION:
        std::snprintf(out, size, "  rot:%7.2f,%7.2f", static_cast<double>(s.rotation.x * kRadToDeg),
                      static_cast<double>(s.rotation.y * kRadToDeg));
        break;
    case MODELTEST_ROW_SCALE:
        std::snprintf(out, size, "scale:%7.3f", static_cast<double>(s.scale.x));
        break;
    case MODELTEST_ROW_BONE:
        std::snprintf(out, size, " bone:%2d,%5.2f,%5.2f,%5.2f", static_cast<int>(s.bone),
                      static_cast<double>(s.boneOffset.x), static_cast<double>(s.boneOffset.y),
                      static_cast<double>(s.boneOffset.z));
        break;
    default: {
        const tagKIVMESH* mesh = MaterialMesh();
        if (!mesh || mesh->materialCount == 0) {
            std::snprintf(out, size, " disp: -");
            break;
        }
        const bool on = mesh->enable && mesh->enable[s.material];
        // Numbers run from 0, so the second one is the last index, not the count: four materials
        // with the first one on read "0/3 , ON". A mesh without a switch array reads OFF.
        std::snprintf(out, size, " disp:%2d/%-2d, %s", static_cast<int>(s.material),
                      static_cast<int>(mesh->materialCount) - 1, on ? "ON" : "OFF");
        break;
    }
    }
}
