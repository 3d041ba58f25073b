#pragma once

// A scriptable driver for the device-layer tests: each request goes to a handler the test sets;
// opens and closes are counted.

#include <functional>
#include <memory>

#include "platform/devices/DeviceDriver.h"

namespace win::testing
{

class FakeDriver : public DeviceDriver
{
public:
    using Handler = std::function<DWORD(DWORD code, const BYTE* in, DWORD inSize, BYTE* out, DWORD outSize,
                                        DWORD& bytes, const std::shared_ptr<IoCompletion>& completion)>;

    Handler onRequest;
    DWORD refuseWith = 0; // Open fails with this code when refuse is set
    bool refuse = false;
    int opens = 0;
    int closes = 0;

    std::shared_ptr<DeviceFile> Open(DWORD& error) override
    {
        if (refuse)
        {
            error = refuseWith;
            return nullptr;
        }
        ++opens;
        return std::make_shared<File>(*this);
    }

private:
    class File : public DeviceFile
    {
    public:
        explicit File(FakeDriver& driver) : m_driver(driver) {}
        DWORD IoControl(DWORD code, const BYTE* in, DWORD inSize, BYTE* out, DWORD outSize, DWORD& bytes,
                        const std::shared_ptr<IoCompletion>& completion) override
        {
            return m_driver.onRequest ? m_driver.onRequest(code, in, inSize, out, outSize, bytes, completion)
                                      : 1;
        }
        void Close() override { ++m_driver.closes; }

    private:
        FakeDriver& m_driver;
    };
};

} // namespace win::testing
