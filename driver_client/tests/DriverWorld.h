#pragma once

// A test world holding the simulated FireWire driver, installed in the device namespace, on
// the virtual clock.

#include <gtest/gtest.h>

#include "platform/devices/DeviceNamespace.h"
#include "platform/testing/VirtualTime.h"
#include "sim/firewire/FireWireDriver.h"

class DriverWorld : public ::testing::Test
{
protected:
    DriverWorld() { win::DeviceNamespace::Instance().Clear(); }
    void SetUp() override { m_driver->Install(); }
    void TearDown() override
    {
        m_driver->Uninstall();
        win::DeviceNamespace::Instance().Clear();
    }

    win::testing::VirtualTime m_time;
    std::shared_ptr<sim::FireWireDriver> m_driver = sim::FireWireDriver::Create();
};
