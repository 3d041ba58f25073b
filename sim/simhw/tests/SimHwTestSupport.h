#pragma once

// A server on a world of this test process, on a thread of its own, and clients that speak
// the protocol over real sockets, through shared rings unless told to stay on the socket.
// Everything waits on replies and notices, never on time.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/Paths.h"
#include "platform/testing/TestWorld.h"
#include "sim/simhw/SimHwConnection.h"
#include "sim/simhw/SimHwServer.h"
#include "sim/simhw/SimHwSocket.h"
#include "sim/world/DefaultWorld.h"

namespace sim::simhw::testing
{

// How a client's frames travel once it said hello.
enum class Link
{
    Rings,
    Socket,
};

class TestClient
{
public:
    explicit TestClient(const std::string& path, const std::string& name = "test", Link link = Link::Rings)
    {
        std::string error;
        m_link = SimHwConnection::Connect(path, error);
        EXPECT_TRUE(m_link) << error;
        if (!m_link)
        {
            return;
        }
        m_link->SetNoticeHandler(
            [this](const Message& notice)
            {
                std::lock_guard lock(m_mutex);
                m_notices.push_back(notice);
                m_arrived.notify_all();
            });
        Message hello;
        hello.type = MsgType::Hello;
        hello.code = PROTOCOL_VERSION;
        hello.status = 1;
        hello.text = name;
        std::optional<Message> reply = m_link->Call(hello);
        EXPECT_TRUE(reply);
        if (reply)
        {
            info = DecodeWorldInfo(reply->data).value_or(WorldInfo{});
        }
        std::string why;
        EXPECT_TRUE(link == Link::Socket || m_link->UseRings(&why)) << why;
    }

    Message Call(Message request)
    {
        std::string why;
        std::optional<Message> reply = m_link->Call(request, &why);
        EXPECT_TRUE(reply) << why;
        return reply.value_or(Message{});
    }

    // simhw's handle for a device file; 0 when the open failed.
    std::uint32_t Open(const std::string& name)
    {
        Message open;
        open.type = MsgType::DeviceOpen;
        open.text = name;
        Message reply = Call(open);
        return reply.status == 0 ? reply.handle : 0;
    }

    Message Io(std::uint32_t handle, win::DWORD code, std::vector<win::BYTE> in, win::DWORD outSize,
               std::uint32_t id = 0)
    {
        Message io;
        io.type = MsgType::DeviceIoControl;
        io.id = id;
        io.handle = handle;
        io.code = code;
        io.size = outSize;
        io.data = std::move(in);
        return Call(io);
    }

    // The first notice of a type not taken yet (waits for it; fails the test after 10 s).
    Message WaitNotice(MsgType type)
    {
        std::unique_lock lock(m_mutex);
        std::optional<Message> found;
        m_arrived.wait_for(lock, std::chrono::seconds(10),
                           [&]
                           {
                               for (auto it = m_notices.begin(); it != m_notices.end(); ++it)
                               {
                                   if (it->type == type)
                                   {
                                       found = *it;
                                       m_notices.erase(it);
                                       return true;
                                   }
                               }
                               return false;
                           });
        EXPECT_TRUE(found) << "no " << TypeName(type);
        return found.value_or(Message{});
    }

    std::size_t NoticeCount(MsgType type)
    {
        std::lock_guard lock(m_mutex);
        return static_cast<std::size_t>(std::count_if(m_notices.begin(), m_notices.end(),
                                                      [&](const Message& m) { return m.type == type; }));
    }

    SimHwConnection& Link() { return *m_link; }
    WorldInfo info;

private:
    std::shared_ptr<SimHwConnection> m_link;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<Message> m_notices;
};

class ServedWorld
{
public:
    explicit ServedWorld(const WorldBuilder& builder = DefaultWorldBuilder())
    {
        win::testing::TestWorld::ClearPlatform();
        std::string error;
        m_world = builder.Build(&error);
        EXPECT_TRUE(m_world) << error;
        m_server = std::make_unique<SimHwServer>(*m_world);
        path = SocketPath();
        EXPECT_TRUE(m_server->Listen(path, error)) << error;
        m_server->Start();
    }
    ~ServedWorld()
    {
        m_server.reset();
        m_world.reset();
        win::testing::TestWorld::ClearPlatform();
    }

    // Returns once the loop has gone round twice after this call: whatever had reached its
    // sockets before (a client's end included) has been handled.
    void Settle()
    {
        std::promise<void> done;
        m_server->Post([&] { m_server->Post([&] { m_server->Post([&] { done.set_value(); }); }); });
        done.get_future().wait();
    }

    sim::World& World() { return *m_world; }
    SimHwServer& Server() { return *m_server; }
    std::string path;

private:
    std::unique_ptr<sim::World> m_world;
    std::unique_ptr<SimHwServer> m_server;
};

} // namespace sim::simhw::testing
