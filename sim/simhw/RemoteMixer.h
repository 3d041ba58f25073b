#pragma once

// The mixer side of a client of simhw: the mixer backend forwards each call for a device to
// simhw with the records and arrays it carries, and the two mixer libraries are put into the
// library table as simhw's world has them (present or not, entries missing, no devices), their
// entries calling the mixer functions of this process, which reach simhw through the backend.
// While simhw is away every call fails as for a driver that is not there.

#include <memory>
#include <mutex>

#include "platform/mixer/MixerBackend.h"
#include "sim/simhw/SimHwConnection.h"

namespace sim::simhw
{

class RemoteMixer final : public win::MixerBackend
{
public:
    explicit RemoteMixer(std::shared_ptr<SimHwConnection> connection) : m_connection(std::move(connection)) {}

    // The link of the moment; null while simhw is away.
    void SetLink(std::shared_ptr<SimHwConnection> connection);

    win::UINT DeviceCount() override;
    win::MMRESULT GetDevCaps(win::UINT device, win::MIXERCAPSA& caps) override;
    win::MMRESULT Open(win::UINT device) override;
    void Close(win::UINT device) override;
    win::MMRESULT GetLineInfo(win::UINT device, win::MIXERLINEA& line, win::DWORD query) override;
    win::MMRESULT GetLineControls(win::UINT device, win::MIXERLINECONTROLSA& request,
                                  win::DWORD query) override;
    win::MMRESULT GetControlDetails(win::UINT device, win::MIXERCONTROLDETAILS& details,
                                    win::DWORD query) override;
    win::MMRESULT SetControlDetails(win::UINT device, const win::MIXERCONTROLDETAILS& details,
                                    win::DWORD query) override;

private:
    std::optional<Message> Call(MixerOp op, win::UINT device, win::DWORD query,
                                std::vector<win::BYTE> record = {}, std::vector<win::BYTE> array = {});

    std::mutex m_mutex;
    std::shared_ptr<SimHwConnection> m_connection;
};

// Registers the libraries as described (and takes out one that is not); UnregisterRemoteMixerLibraries
// takes them out.
void RegisterRemoteMixerLibraries(const WorldInfo& info);
void UnregisterRemoteMixerLibraries();

} // namespace sim::simhw
