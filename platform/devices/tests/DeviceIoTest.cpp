/*
 * Exercises the device I/O layer through its Win32-style calls: CreateFile resolves names in
 * DeviceNamespace, DeviceIoControl hands requests to a registered driver, and GetOverlappedResult,
 * CancelIo and CloseHandle report on them or end them. DeviceIoTest registers one FakeDriver under
 * a control-device name and scripts its answer for each control code. OverlappedTest builds on it
 * with an overlapped handle and an auto-reset event. Delayed answers are scheduled on the clock
 * that the fixture's VirtualTime measures, so elapsed time is checked exactly. The last tests
 * cover interface paths that are removed and re-added, and the text form of GUIDs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <thread>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/devices/DeviceIo.h"
#include "platform/devices/DeviceNamespace.h"
#include "platform/devices/tests/FakeDriver.h"
#include "platform/sync/Event.h"
#include "platform/sync/Wait.h"
#include "platform/testing/VirtualTime.h"
#include "platform/time/Waiting.h"

namespace win
{
namespace
{

using testing::FakeDriver;

// Each code selects one branch of the fixture's handler. ECHO answers at once by copying input to
// output. FAIL refuses at once but still reports a count. LATE answers after LATE_DELAY. HOLD
// parks the completion in m_held. OVERCOUNT claims more bytes than the output buffer holds.
constexpr DWORD CODE_ECHO = CTL_CODE(0x8088, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr DWORD CODE_FAIL = CTL_CODE(0x8088, 0x802, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr DWORD CODE_LATE = CTL_CODE(0x8088, 0x803, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr DWORD CODE_HOLD = CTL_CODE(0x8088, 0x804, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr DWORD CODE_OVERCOUNT = CTL_CODE(0x8088, 0x805, METHOD_BUFFERED, FILE_ANY_ACCESS);

// A driver status that no layer call produces itself, so seeing it in GetLastError shows the
// driver's own status came through unchanged.
constexpr DWORD DRIVER_REFUSAL = 0xE0000047;
// Virtual microseconds; tests assert that a waiting call consumes exactly this much virtual time.
constexpr Micros LATE_DELAY = 26'000;

// Its lowercase text form ends the interface path expected at 403.
const GUID TEST_CLASS = {0x006902CB, 0xE626, 0x45B4, {0x8A, 0x62, 0x2E, 0xAA, 0xD6, 0x3F, 0x8D, 0x12}};

class DeviceIoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The namespace is a process-wide singleton, so it is emptied before this fixture's device
        // is registered; each test then sees only that device.
        DeviceNamespace::Instance().Clear();
        // The handler is set before registration, so every file the driver opens answers through
        // it. Tests may replace it afterwards, as 254 does.
        m_driver->onRequest = [this](DWORD code, const BYTE* in, DWORD inSize, BYTE* out, DWORD outSize,
                                     DWORD& bytes, const std::shared_ptr<IoCompletion>& completion) -> DWORD
        {
            if (out != nullptr)
            {
                // Whatever the driver leaves in a failed request's buffer must not reach the caller.
                std::memset(out, 0xEE, outSize);
            }
            switch (code)
            {
            case CODE_ECHO:
                // Example: 4 input bytes into an 8-byte output gives bytes = 4, leaving the last 4
                // caller bytes untouched. The copy is skipped at zero so null buffers are never
                // touched.
                bytes = std::min(inSize, outSize);
                if (bytes > 0)
                {
                    std::memcpy(out, in, bytes);
                }
                return ERROR_SUCCESS;
            case CODE_FAIL:
                // A count set on a failing request; 203 and 359 check that it still reaches the
                // caller.
                bytes = 3;
                return DRIVER_REFUSAL;
            case CODE_LATE:
                // The status is captured when the request is made, so a test must set m_lateStatus
                // before sending. The lambda's copy of the shared completion keeps it alive until
                // the clock fires.
                GetClock().Schedule(LATE_DELAY, [completion, status = m_lateStatus]
                                    { completion->Complete(status, "LATE", 4); });
                return ERROR_IO_PENDING;
            case CODE_HOLD:
                // Nothing completes a held request by itself; a test completes it through m_held,
                // or closes or removes the device.
                m_held = completion;
                return ERROR_IO_PENDING;
            case CODE_OVERCOUNT:
                // Example: an 8-byte buffer gives a claim of 108, reported as 8 (208); a 4-byte
                // buffer gives 104, reported as 4 (349).
                bytes = outSize + 100;
                return ERROR_SUCCESS;
            default:
                return ERROR_INVALID_FUNCTION;
            }
        };
        // Registered once, under mixed case; the first test shows lookups ignore case.
        DeviceNamespace::Instance().RegisterControlDevice("Q2Mixer0", m_driver);
    }
    void TearDown() override { DeviceNamespace::Instance().Clear(); }

    // Flags 0 gives a synchronous handle, where pending answers are waited for inside
    // DeviceIoControl; FILE_FLAG_OVERLAPPED gives one that returns ERROR_IO_PENDING.
    static HANDLE Open(const char* path, DWORD flags = 0)
    {
        return CreateFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, flags, nullptr);
    }

    // The tests read Now before and after a wait to measure virtual time, and call Advance to let
    // scheduled completions fall due.
    testing::VirtualTime m_time;
    std::shared_ptr<FakeDriver> m_driver = std::make_shared<FakeDriver>();
    // Filled only by the HOLD branch.
    std::shared_ptr<IoCompletion> m_held;
    // Status used by the next LATE request's delayed completion; ERROR_SUCCESS unless a test
    // changes it.
    DWORD m_lateStatus = ERROR_SUCCESS;
};

TEST_F(DeviceIoTest, OpenFindsControlDeviceByNameWithoutRegardToCase)
{
    struct Case
    {
        const char* path;
        bool found;
    };
    // The first two open, differing only in case. The rest fail with ERROR_FILE_NOT_FOUND: another
    // name, no "\\.\" prefix, an empty name, and a trailing extra character, so the whole name
    // must match.
    const Case cases[] = {
        {"\\\\.\\Q2Mixer0", true}, {"\\\\.\\q2mIXER0", true}, {"\\\\.\\Q2Mixer1", false},
        {"Q2Mixer0", false},       {"\\\\.\\", false},        {"\\\\.\\Q2Mixer0x", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Cleared first, so the error checked below can only come from this open.
        SetLastError(0);
        HANDLE handle = Open(c.path);
        if (c.found)
        {
            ASSERT_NE(handle, INVALID_HANDLE_VALUE);
            ASSERT_NE(handle, nullptr);
            EXPECT_TRUE(CloseHandle(handle));
        }
        else
        {
            EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
        }
    }
    SetLastError(0);
    EXPECT_EQ(Open(nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Unregistering also ignores case: the lowercase name removes the mixed-case registration.
    DeviceNamespace::Instance().UnregisterControlDevice("q2mixer0");
    EXPECT_EQ(Open("\\\\.\\Q2Mixer0"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(DeviceIoTest, DriverRefusalIsTheOpensError)
{
    m_driver->refuse = true;
    m_driver->refuseWith = ERROR_ACCESS_DENIED;
    EXPECT_EQ(Open("\\\\.\\Q2Mixer0"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // A driver that refuses without saying why still leaves a reason.
    m_driver->refuseWith = ERROR_SUCCESS;
    EXPECT_EQ(Open("\\\\.\\Q2Mixer0"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
}

TEST_F(DeviceIoTest, EveryOpenIsItsOwnHandleAndClosingOneLeavesTheOther)
{
    // Measured against the count at the start, because handles from elsewhere may already be open.
    std::size_t before = OpenHandleCount();
    HANDLE first = Open("\\\\.\\Q2Mixer0");
    HANDLE second = Open("\\\\.\\Q2Mixer0");
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    EXPECT_NE(first, second);
    EXPECT_EQ(m_driver->opens, 2);
    EXPECT_EQ(OpenHandleCount(), before + 2);

    EXPECT_TRUE(CloseHandle(first));
    EXPECT_EQ(m_driver->closes, 1);

    // Only the 2 letters are sent, not the terminator.
    char in[] = "ab";
    char out[2] = {};
    DWORD bytes = 99;
    EXPECT_TRUE(DeviceIoControl(second, CODE_ECHO, in, 2, out, 2, &bytes, nullptr));
    EXPECT_EQ(bytes, 2u);

    // The closed handle is stale now; so are null and the invalid value.
    for (HANDLE bad : {first, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE})
    {
        // Preset to 99, so the check below shows the failing call wrote zero.
        bytes = 99;
        SetLastError(0);
        EXPECT_FALSE(DeviceIoControl(bad, CODE_ECHO, in, 2, out, 2, &bytes, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(bytes, 0u);
        OVERLAPPED overlapped;
        EXPECT_FALSE(GetOverlappedResult(bad, &overlapped, &bytes, FALSE));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(CancelIo(bad));
    }
    // A second close of the same handle fails.
    EXPECT_FALSE(CloseHandle(first));

    EXPECT_TRUE(CloseHandle(second));
    EXPECT_EQ(m_driver->closes, 2);
    EXPECT_EQ(OpenHandleCount(), before);
}

TEST_F(DeviceIoTest, SynchronousRequestCopiesOutputOnlyOnSuccess)
{
    HANDLE device = Open("\\\\.\\Q2Mixer0");
    ASSERT_NE(device, INVALID_HANDLE_VALUE);

    std::array<char, 4> in = {'W', 'X', 'Y', 'Z'};
    std::array<char, 8> out{};
    // The dots show exactly which bytes the call wrote.
    out.fill('.');
    DWORD bytes = 99;
    ASSERT_TRUE(DeviceIoControl(device, CODE_ECHO, in.data(), 4, out.data(), 8, &bytes, nullptr));
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(std::string(out.data(), 8), "WXYZ....");

    out.fill('.');
    bytes = 99;
    SetLastError(0);
    EXPECT_FALSE(DeviceIoControl(device, CODE_FAIL, nullptr, 0, out.data(), 8, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), DRIVER_REFUSAL);
    EXPECT_EQ(bytes, 3u); // the count is reported on failure too
    // The handler filled the buffer with 0xEE before refusing, yet the caller's bytes are
    // unchanged.
    EXPECT_EQ(std::string(out.data(), 8), "........");

    // A driver claiming more than the buffer holds is held to the buffer.
    EXPECT_TRUE(DeviceIoControl(device, CODE_OVERCOUNT, nullptr, 0, out.data(), 8, &bytes, nullptr));
    EXPECT_EQ(bytes, 8u);

    // Buffers that do not match their sizes never reach the driver.
    SetLastError(0);
    // A null buffer with a nonzero size fails before the handler runs.
    EXPECT_FALSE(DeviceIoControl(device, CODE_ECHO, nullptr, 4, out.data(), 8, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(DeviceIoControl(device, CODE_ECHO, in.data(), 4, nullptr, 8, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // No byte-count pointer is fine.
    EXPECT_TRUE(DeviceIoControl(device, CODE_ECHO, in.data(), 4, out.data(), 8, nullptr, nullptr));
    CloseHandle(device);
}

TEST_F(DeviceIoTest, PendingAnswerOnSynchronousHandleIsWaitedForInsideTheCall)
{
    HANDLE device = Open("\\\\.\\Q2Mixer0");
    std::array<char, 4> out{'.', '.', '.', '.'};
    DWORD bytes = 99;
    // The synchronous call returns only once the scheduled completion has run, exactly LATE_DELAY
    // later on the virtual clock.
    Micros start = m_time.Now();
    ASSERT_TRUE(DeviceIoControl(device, CODE_LATE, nullptr, 0, out.data(), 4, &bytes, nullptr));
    EXPECT_EQ(m_time.Now() - start, LATE_DELAY);
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(std::string(out.data(), 4), "LATE");

    m_lateStatus = DRIVER_REFUSAL;
    out.fill('.');
    SetLastError(0);
    EXPECT_FALSE(DeviceIoControl(device, CODE_LATE, nullptr, 0, out.data(), 4, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), DRIVER_REFUSAL);
    // The failed completion still carries the count of 4 that was passed to Complete.
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(std::string(out.data(), 4), "....");

    // Completing a request as still pending would strand the caller; it ends as a failure.
    m_lateStatus = ERROR_IO_PENDING;
    EXPECT_FALSE(DeviceIoControl(device, CODE_LATE, nullptr, 0, out.data(), 4, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    CloseHandle(device);
}

TEST_F(DeviceIoTest, CompletionFromAnotherThreadEndsTheSynchronousWait)
{
    HANDLE device = Open("\\\\.\\Q2Mixer0");
    std::array<char, 4> out{};
    DWORD bytes = 0;
    // Declared outside the handler so it can be joined after the request returns; a std::thread
    // destroyed while joinable terminates the program.
    std::thread completer;
    m_driver->onRequest = [&](DWORD, const BYTE*, DWORD, BYTE*, DWORD, DWORD&,
                              const std::shared_ptr<IoCompletion>& completion) -> DWORD
    {
        // Counted before it starts, so the waiting call knows another thread may still act.
        RegisterParticipant();
        completer = std::thread(
            [completion]
            {
                completion->Complete(ERROR_SUCCESS, "THRD", 4);
                UnregisterParticipant();
            });
        return ERROR_IO_PENDING;
    };
    // A true result with "THRD" in the buffer shows the wait ended on the other thread's
    // completion.
    EXPECT_TRUE(DeviceIoControl(device, CODE_HOLD, nullptr, 0, out.data(), 4, &bytes, nullptr));
    completer.join();
    EXPECT_EQ(std::string(out.data(), 4), "THRD");
    CloseHandle(device);
}

class OverlappedTest : public DeviceIoTest
{
protected:
    void SetUp() override
    {
        DeviceIoTest::SetUp();
        m_device = Open("\\\\.\\Q2Mixer0", FILE_FLAG_OVERLAPPED);
        ASSERT_NE(m_device, INVALID_HANDLE_VALUE);
        // Auto-reset and signalled at first: the request must reset it.
        m_overlapped.hEvent = CreateEvent(nullptr, FALSE, TRUE, nullptr);
        // Refilled for every test so that Out() shows what each request wrote.
        m_out.fill('.');
    }
    void TearDown() override
    {
        CloseHandle(m_device);
        CloseHandle(m_overlapped.hEvent);
        DeviceIoTest::TearDown();
    }

    // Presets the count and clears the last error, so each test sees only what this request set.
    BOOL Send(DWORD code)
    {
        m_bytes = 99;
        SetLastError(0);
        return DeviceIoControl(m_device, code, nullptr, 0, m_out.data(), 4, &m_bytes, &m_overlapped);
    }
    std::string Out() const { return std::string(m_out.data(), 4); }
    // A zero-timeout wait on an auto-reset event consumes the signal, so each call both tests the
    // event and clears it.
    bool EventSignalled() { return WaitForSingleObject(m_overlapped.hEvent, 0) == WAIT_OBJECT_0; }

    HANDLE m_device = nullptr;
    // Besides hEvent, the tests read Internal, which holds the request's final status.
    OVERLAPPED m_overlapped;
    std::array<char, 4> m_out{};
    DWORD m_bytes = 0;
};

TEST_F(OverlappedTest, PendingRequestSignalsItsEventWhenTheDriverCompletes)
{
    ASSERT_FALSE(Send(CODE_LATE));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    // The preset 99 is replaced by 0 while the request is pending.
    EXPECT_EQ(m_bytes, 0u);
    EXPECT_FALSE(EventSignalled());

    DWORD transferred = 77;
    // Without waiting, a pending request reports ERROR_IO_INCOMPLETE and the buffer stays
    // untouched.
    EXPECT_FALSE(GetOverlappedResult(m_device, &m_overlapped, &transferred, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
    EXPECT_EQ(Out(), "....");

    Micros start = m_time.Now();
    EXPECT_EQ(WaitForSingleObject(m_overlapped.hEvent, 1000), WAIT_OBJECT_0);
    // The event wait ends exactly when the scheduled completion runs.
    EXPECT_EQ(m_time.Now() - start, LATE_DELAY);
    EXPECT_EQ(Out(), "LATE");
    EXPECT_TRUE(GetOverlappedResult(m_device, &m_overlapped, &transferred, FALSE));
    EXPECT_EQ(transferred, 4u);
}

TEST_F(OverlappedTest, GetOverlappedResultWaitsAndConsumesTheEvent)
{
    ASSERT_FALSE(Send(CODE_LATE));
    DWORD transferred = 0;
    EXPECT_TRUE(GetOverlappedResult(m_device, &m_overlapped, &transferred, TRUE));
    EXPECT_EQ(transferred, 4u);
    EXPECT_EQ(Out(), "LATE");
    // Waiting inside GetOverlappedResult consumed the auto-reset signal.
    EXPECT_FALSE(EventSignalled());

    // A failed completion: the status comes back, the buffer stays as it was.
    m_lateStatus = DRIVER_REFUSAL;
    m_out.fill('.');
    ASSERT_FALSE(Send(CODE_LATE));
    SetLastError(0);
    EXPECT_FALSE(GetOverlappedResult(m_device, &m_overlapped, &transferred, TRUE));
    EXPECT_EQ(GetLastError(), DRIVER_REFUSAL);
    EXPECT_EQ(Out(), "....");
}

TEST_F(OverlappedTest, ImmediateAnswerCompletesAtOnceAndSignals)
{
    // Answered without pending: the count is clamped from 104 to 4, and the 0xEE fill reaches the
    // caller because the request succeeded.
    EXPECT_TRUE(Send(CODE_OVERCOUNT));
    EXPECT_EQ(m_bytes, 4u);
    EXPECT_EQ(Out(), "\xEE\xEE\xEE\xEE");
    DWORD transferred = 0;
    EXPECT_TRUE(GetOverlappedResult(m_device, &m_overlapped, &transferred, TRUE));
    EXPECT_EQ(transferred, 4u);
    // The request was already complete, so GetOverlappedResult did not wait, and the event keeps
    // its signal.
    EXPECT_TRUE(EventSignalled());

    m_out.fill('.');
    // An immediate refusal returns FALSE with the driver's status, not ERROR_IO_PENDING.
    EXPECT_FALSE(Send(CODE_FAIL));
    EXPECT_EQ(GetLastError(), DRIVER_REFUSAL);
    EXPECT_EQ(m_bytes, 3u);
    EXPECT_EQ(Out(), "....");
    EXPECT_FALSE(GetOverlappedResult(m_device, &m_overlapped, &transferred, FALSE));
    EXPECT_EQ(GetLastError(), DRIVER_REFUSAL);

    // An overlapped handle needs an OVERLAPPED to report in.
    EXPECT_FALSE(DeviceIoControl(m_device, CODE_ECHO, nullptr, 0, nullptr, 0, &m_bytes, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(OverlappedTest, CancelIoAbortsAndALateCompletionIsIgnored)
{
    ASSERT_FALSE(Send(CODE_LATE));
    EXPECT_TRUE(CancelIo(m_device));
    // Cancelling completes the request at once and signals its event.
    EXPECT_TRUE(EventSignalled());
    DWORD transferred = 77;
    EXPECT_FALSE(GetOverlappedResult(m_device, &m_overlapped, &transferred, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    EXPECT_EQ(transferred, 0u);

    m_time.Advance(100); // the driver's completion falls due and must change nothing
    EXPECT_EQ(Out(), "....");
    // The late completion left the recorded abort status and, at 382, raised no new signal.
    EXPECT_EQ(m_overlapped.Internal, ERROR_OPERATION_ABORTED);
    EXPECT_FALSE(EventSignalled());
}

TEST_F(OverlappedTest, ClosingTheHandleAbortsOutstandingRequests)
{
    ASSERT_FALSE(Send(CODE_HOLD));
    ASSERT_TRUE(m_held);
    // Closing with a request outstanding still reaches the driver's Close exactly once.
    EXPECT_TRUE(CloseHandle(m_device));
    EXPECT_EQ(m_driver->closes, 1);
    EXPECT_TRUE(EventSignalled());
    EXPECT_EQ(m_overlapped.Internal, ERROR_OPERATION_ABORTED);
    // Completing the held request after the close writes nothing into the caller's buffer.
    m_held->Complete(ERROR_SUCCESS, "LATE", 4);
    EXPECT_EQ(Out(), "....");
    m_device = Open("\\\\.\\Q2Mixer0", FILE_FLAG_OVERLAPPED); // for TearDown
}

TEST_F(DeviceIoTest, RemovedInterfaceFailsRequestsButKeepsItsHandles)
{
    auto card = std::make_shared<FakeDriver>();
    // The card answers exactly as the fixture's driver does.
    card->onRequest = m_driver->onRequest;
    std::string path = DeviceNamespace::Instance().AddInterface(TEST_CLASS, "1394\\Tern&VXFW\\0001", card);
    // The path is built from the instance id: prefix "\\?\", lowercase, each backslash turned into
    // '#', then the class GUID in braces.
    EXPECT_EQ(path, "\\\\?\\1394#tern&vxfw#0001#{006902cb-e626-45b4-8a62-2eaad63f8d12}");

    HANDLE device = Open(path.c_str(), FILE_FLAG_OVERLAPPED);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    // The same interface under the other prefix and in upper case.
    std::string other = "\\\\.\\" + path.substr(4);
    std::transform(other.begin(), other.end(), other.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    HANDLE synchronous = Open(other.c_str());
    ASSERT_NE(synchronous, INVALID_HANDLE_VALUE);
    // Both forms reached the same card and opened a file each.
    EXPECT_EQ(card->opens, 2);

    OVERLAPPED overlapped;
    overlapped.hEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::array<char, 4> out{'.', '.', '.', '.'};
    DWORD bytes = 0;
    ASSERT_FALSE(DeviceIoControl(device, CODE_HOLD, nullptr, 0, out.data(), 4, &bytes, &overlapped));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);

    DeviceNamespace::Instance().RemoveInterface(path);
    EXPECT_TRUE(DeviceNamespace::Instance().InterfacePaths(TEST_CLASS).empty());
    // The request in flight ends with the device gone; new ones fail at once.
    EXPECT_FALSE(GetOverlappedResult(device, &overlapped, &bytes, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    bytes = 99;
    EXPECT_FALSE(DeviceIoControl(synchronous, CODE_ECHO, nullptr, 0, out.data(), 4, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    // A request refused because the device is gone still zeroes the count and leaves the buffer
    // alone.
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(std::string(out.data(), 4), "....");

    EXPECT_EQ(Open(path.c_str()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // A new arrival of the same interface does not revive the old handles.
    DeviceNamespace::Instance().AddInterface(TEST_CLASS, "1394\\Tern&VXFW\\0001", card);
    EXPECT_FALSE(DeviceIoControl(synchronous, CODE_ECHO, nullptr, 0, out.data(), 4, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    HANDLE fresh = Open(path.c_str());
    EXPECT_TRUE(DeviceIoControl(fresh, CODE_ECHO, nullptr, 0, out.data(), 4, &bytes, nullptr));

    EXPECT_TRUE(CloseHandle(device));
    EXPECT_TRUE(CloseHandle(synchronous));
    EXPECT_TRUE(CloseHandle(fresh));
    // Three closes: the two handles from before the removal and the fresh one.
    EXPECT_EQ(card->closes, 3);
    CloseHandle(overlapped.hEvent);
}

TEST(Guid, TextRoundTripsInRegistryForm)
{
    GUID guid{};
    // Braces and mixed case are accepted on input; output always uses braces and uppercase.
    ASSERT_TRUE(GuidFromString("{006902CB-E626-45b4-8A62-2EAAD63F8D12}", guid));
    EXPECT_EQ(guid, TEST_CLASS);
    EXPECT_EQ(GuidToString(guid), "{006902CB-E626-45B4-8A62-2EAAD63F8D12}");
    ASSERT_TRUE(GuidFromString("006902cb-e626-45b4-8a62-2eaad63f8d12", guid));
    EXPECT_EQ(guid, TEST_CLASS);

    // In order: empty text, a last group one digit short, one digit long, a non-hex digit, a wrong
    // separator, the wrong brackets, and a missing closing brace.
    const char* bad[] = {
        "",
        "{006902CB-E626-45b4-8A62-2EAAD63F8D1}",
        "{006902CB-E626-45b4-8A62-2EAAD63F8D123}",
        "{006902CB-E626-45b4-8A62-2EAAD63F8D1G}",
        "{006902CBXE626-45b4-8A62-2EAAD63F8D12}",
        "(006902CB-E626-45b4-8A62-2EAAD63F8D12)",
        "{006902CB-E626-45b4-8A62-2EAAD63F8D12",
    };
    for (const char* text : bad)
    {
        SCOPED_TRACE(text);
        // Each failed parse must leave the output as it was.
        GUID untouched = TEST_CLASS;
        EXPECT_FALSE(GuidFromString(text, untouched));
        EXPECT_EQ(untouched, TEST_CLASS);
    }
}

} // namespace
} // namespace win
