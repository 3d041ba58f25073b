/*
 * Implements the mixer entry points over one replaceable MixerBackend, keeping open handles in a
 * map from handle value to the backend and device they were opened on. Each call first validates
 * its pointers, record sizes and flags. Resolve then turns the object argument into a backend and
 * device number, and only after that is the backend called. A handle keeps its backend alive
 * through a shared_ptr, so closing it reaches that backend even after another is installed.
 * SetMixerBackend and mixerClose take entries out under the state mutex and call Close after
 * releasing it.
 */
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/base/Handles.h"
#include "platform/mixer/MixerApi.h"
#include "platform/mixer/MixerBackend.h"

namespace win
{

namespace
{

// The MIXER_OBJECTF_ kind sits in these top four bits of the flags; the low bits carry each call's
// query or callback type.
constexpr DWORD OBJECT_KIND_MASK = 0xF0000000;

struct OpenMixer
{
    std::shared_ptr<MixerBackend> backend;
    // Device number within the backend, passed to every backend call.
    UINT device = 0;
};

struct MixerState
{
    std::mutex mutex;
    std::shared_ptr<MixerBackend> backend;
    std::unordered_map<DWORD, OpenMixer> handles;
};

MixerState& State()
{
    static auto* state = new MixerState; // outlives static destructors that close mixers
    return *state;
}

DWORD HandleBits(const void* p)
{
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(p));
}

// Copies the entry out under the lock, so the caller can use it after the lock is released.
bool FindHandle(DWORD value, OpenMixer& found)
{
    MixerState& state = State();
    std::lock_guard lock(state.mutex);
    auto it = state.handles.find(value);
    if (it == state.handles.end())
    {
        return false;
    }
    found = it->second;
    return true;
}

// Turns a mixer object and its kind into a backend and device number.
MMRESULT Resolve(std::uintptr_t object, DWORD flags, OpenMixer& target)
{
    DWORD kind = flags & OBJECT_KIND_MASK;
    if (kind == MIXER_OBJECTF_HMIXER)
    {
        // Handle values are DWORDs, so a larger object cannot be a handle; it is refused rather
        // than truncated into a false match.
        if (object > 0xFFFFFFFFu || !FindHandle(static_cast<DWORD>(object), target))
        {
            return MMSYSERR_INVALHANDLE;
        }
        return MMSYSERR_NOERROR;
    }
    if (kind != MIXER_OBJECTF_MIXER)
    {
        // Wave, MIDI and aux kinds are recognised but lead to no mixer here, so they get NODRIVER;
        // any other kind bits are a bad flag.
        switch (kind)
        {
        case MIXER_OBJECTF_WAVEOUT:
        case MIXER_OBJECTF_HWAVEOUT:
        case MIXER_OBJECTF_WAVEIN:
        case MIXER_OBJECTF_HWAVEIN:
        case MIXER_OBJECTF_MIDIOUT:
        case MIXER_OBJECTF_HMIDIOUT:
        case MIXER_OBJECTF_MIDIIN:
        case MIXER_OBJECTF_HMIDIIN:
        case MIXER_OBJECTF_AUX:
            return MMSYSERR_NODRIVER;
        default:
            return MMSYSERR_INVALFLAG;
        }
    }
    std::shared_ptr<MixerBackend> backend = GetMixerBackend();
    // A number below the device count is a device. With two devices, object 1 is device 1, while
    // object 5 falls through to the handle lookup.
    if (backend && object < backend->DeviceCount())
    {
        target.backend = backend;
        target.device = static_cast<UINT>(object);
        return MMSYSERR_NOERROR;
    }
    // As on Windows, an open handle also names its device without MIXER_OBJECTF_HMIXER. Handle
    // values start far above any device count, so the two never meet.
    if (object <= 0xFFFFFFFFu && FindHandle(static_cast<DWORD>(object), target))
    {
        return MMSYSERR_NOERROR;
    }
    // If object 5 is not an open handle either, the result is BADDEVICEID, or NODRIVER when no
    // backend is installed.
    return backend ? MMSYSERR_BADDEVICEID : MMSYSERR_NODRIVER;
}

} // namespace

void SetMixerBackend(std::shared_ptr<MixerBackend> backend)
{
    std::unordered_map<DWORD, OpenMixer> closed;
    {
        MixerState& state = State();
        std::lock_guard lock(state.mutex);
        state.backend = std::move(backend);
        // Swapping the map out empties the registry under the lock, so every old handle fails from
        // now on, even before its device is closed.
        closed.swap(state.handles);
    }
    // The old backend's devices are told outside the lock; they may call back into the layer.
    for (auto& [value, open] : closed)
    {
        open.backend->Close(open.device);
    }
}

std::shared_ptr<MixerBackend> GetMixerBackend()
{
    MixerState& state = State();
    std::lock_guard lock(state.mutex);
    return state.backend;
}

std::size_t OpenMixerHandleCount()
{
    MixerState& state = State();
    std::lock_guard lock(state.mutex);
    return state.handles.size();
}

UINT mixerGetNumDevs()
{
    std::shared_ptr<MixerBackend> backend = GetMixerBackend();
    return backend ? backend->DeviceCount() : 0;
}

MMRESULT mixerGetID(HMIXEROBJ mixer, UINT* id, DWORD flags)
{
    if (id == nullptr)
    {
        return MMSYSERR_INVALPARAM;
    }
    OpenMixer target;
    MMRESULT result = Resolve(reinterpret_cast<std::uintptr_t>(mixer), flags, target);
    if (result == MMSYSERR_NOERROR)
    {
        *id = target.device;
    }
    return result;
}

MMRESULT mixerGetDevCapsA(UINT_PTR id, MIXERCAPSA* caps, UINT capsSize)
{
    if (caps == nullptr || capsSize == 0)
    {
        return MMSYSERR_INVALPARAM;
    }
    OpenMixer target;
    // Resolved as a device number, but the handle fallback in Resolve also lets an open mixer
    // handle name its device here.
    MMRESULT result = Resolve(id, MIXER_OBJECTF_MIXER, target);
    if (result != MMSYSERR_NOERROR)
    {
        return result;
    }
    // Filled in full first, so the backend never writes into a short caller record; capsSize 2,
    // for example, copies only 2 bytes.
    MIXERCAPSA full{};
    result = target.backend->GetDevCaps(target.device, full);
    if (result == MMSYSERR_NOERROR)
    {
        // A short record gets as much as fits, as the system does.
        std::memcpy(caps, &full, capsSize < sizeof(full) ? capsSize : sizeof(full));
    }
    return result;
}

MMRESULT mixerOpen(HMIXER* mixer, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    (void)instance;
    if (mixer == nullptr)
    {
        return MMSYSERR_INVALPARAM;
    }
    *mixer = nullptr;
    DWORD callbackKind = flags & CALLBACK_TYPEMASK;
    if (callbackKind != CALLBACK_NULL)
    {
        // No change notifications are delivered; a caller asking for them learns so at once
        // instead of waiting for messages that never come.
        return MMSYSERR_NOTSUPPORTED;
    }
    if (callback != 0)
    {
        return MMSYSERR_INVALPARAM;
    }
    // Only callback-type and object-kind bits may be set; any other bit fails with INVALFLAG.
    if ((flags & ~(CALLBACK_TYPEMASK | OBJECT_KIND_MASK)) != 0)
    {
        return MMSYSERR_INVALFLAG;
    }
    OpenMixer target;
    // Passing the kind lets the id be an open mixer handle, which opens that handle's device
    // again.
    MMRESULT result = Resolve(id, flags & OBJECT_KIND_MASK, target);
    if (result != MMSYSERR_NOERROR)
    {
        return result;
    }
    result = target.backend->Open(target.device);
    if (result != MMSYSERR_NOERROR)
    {
        return result;
    }
    // Allocated outside the lock; the backend check below catches a backend installed in the
    // meantime.
    DWORD value = AllocateHandleValue();
    {
        MixerState& state = State();
        std::lock_guard lock(state.mutex);
        // This comparison stops a handle for the old backend from being registered after
        // SetMixerBackend has emptied the map.
        if (state.backend != target.backend)
        {
            // The world changed while the device opened.
            target.backend->Close(target.device);
            return MMSYSERR_NODRIVER;
        }
        state.handles.emplace(value, target);
    }
    *mixer = reinterpret_cast<HMIXER>(static_cast<std::uintptr_t>(value));
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer)
{
    OpenMixer closed;
    {
        MixerState& state = State();
        std::lock_guard lock(state.mutex);
        auto it = state.handles.find(HandleBits(mixer));
        if (mixer == nullptr || it == state.handles.end())
        {
            return MMSYSERR_INVALHANDLE;
        }
        // Copied and erased under the lock, then closed outside it, so a second close of the same
        // handle fails with INVALHANDLE.
        closed = it->second;
        state.handles.erase(it);
    }
    closed.backend->Close(closed.device);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags)
{
    // The record must be at least a full MIXERLINEA, since the backend may write any of its
    // fields.
    if (line == nullptr || line->cbStruct < sizeof(MIXERLINEA))
    {
        return MMSYSERR_INVALPARAM;
    }
    // Parameter errors are reported before flag errors, and both before the object is resolved; a
    // query past TARGETTYPE or a stray bit fails as a bad flag.
    DWORD query = flags & MIXER_GETLINEINFOF_QUERYMASK;
    if (query > MIXER_GETLINEINFOF_TARGETTYPE ||
        (flags & ~(OBJECT_KIND_MASK | MIXER_GETLINEINFOF_QUERYMASK)) != 0)
    {
        return MMSYSERR_INVALFLAG;
    }
    OpenMixer target;
    MMRESULT result = Resolve(reinterpret_cast<std::uintptr_t>(mixer), flags, target);
    if (result != MMSYSERR_NOERROR)
    {
        return result;
    }
    return target.backend->GetLineInfo(target.device, *line, query);
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* request, DWORD flags)
{
    if (request == nullptr || request->cbStruct < MIXERLINECONTROLSA_MIN_CBSTRUCT)
    {
        return MMSYSERR_INVALPARAM;
    }
    DWORD query = flags & MIXER_GETLINECONTROLSF_QUERYMASK;
    if (query > MIXER_GETLINECONTROLSF_ONEBYTYPE ||
        (flags & ~(OBJECT_KIND_MASK | MIXER_GETLINECONTROLSF_QUERYMASK)) != 0)
    {
        return MMSYSERR_INVALFLAG;
    }
    if (request->pamxctrl == nullptr || request->cbmxctrl < sizeof(MIXERCONTROLA))
    {
        return MMSYSERR_INVALPARAM;
    }
    // A request for all controls with room for none is refused before the backend is reached.
    if (query == MIXER_GETLINECONTROLSF_ALL && request->cControls == 0)
    {
        return MMSYSERR_INVALPARAM;
    }
    OpenMixer target;
    MMRESULT result = Resolve(reinterpret_cast<std::uintptr_t>(mixer), flags, target);
    if (result != MMSYSERR_NOERROR)
    {
        return result;
    }
    return target.backend->GetLineControls(target.device, *request, query);
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags)
{
    // Both detail calls need a non-null details buffer of nonzero size, which is what the backend
    // is promised.
    if (details == nullptr || details->cbStruct < MIXERCONTROLDETAILS_MIN_CBSTRUCT ||
        details->paDetails == nullptr || details->cbDetails == 0)
    {
        return MMSYSERR_INVALPARAM;
    }
    DWORD query = flags & MIXER_GETCONTROLDETAILSF_QUERYMASK;
    if (query > MIXER_GETCONTROLDETAILSF_LISTTEXT ||
        (flags & ~(OBJECT_KIND_MASK | MIXER_GETCONTROLDETAILSF_QUERYMASK)) != 0)
    {
        return MMSYSERR_INVALFLAG;
    }
    OpenMixer target;
    MMRESULT result = Resolve(reinterpret_cast<std::uintptr_t>(mixer), flags, target);
    if (result != MMSYSERR_NOERROR)
    {
        return result;
    }
    return target.backend->GetControlDetails(target.device, *details, query);
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags)
{
    if (details == nullptr || details->cbStruct < MIXERCONTROLDETAILS_MIN_CBSTRUCT ||
        details->paDetails == nullptr || details->cbDetails == 0)
    {
        return MMSYSERR_INVALPARAM;
    }
    DWORD query = flags & MIXER_SETCONTROLDETAILSF_QUERYMASK;
    // Queries past CUSTOM, and bits outside the query and kind masks, are refused.
    if (query > MIXER_SETCONTROLDETAILSF_CUSTOM ||
        (flags & ~(OBJECT_KIND_MASK | MIXER_SETCONTROLDETAILSF_QUERYMASK)) != 0)
    {
        return MMSYSERR_INVALFLAG;
    }
    OpenMixer target;
    MMRESULT result = Resolve(reinterpret_cast<std::uintptr_t>(mixer), flags, target);
    if (result != MMSYSERR_NOERROR)
    {
        return result;
    }
    return target.backend->SetControlDetails(target.device, *details, query);
}

} // namespace win
