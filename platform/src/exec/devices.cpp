// exec devices: OpenDevice finds the driver by name; every command runs to
// completion inside the driver, so SendIO replies at once and WaitIO only
// collects the reply.
#include "exec/internal.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// The Device that requests point at, with the driver behind it.
struct OpenedDevice {
    // Must stay the first member: requests hold a pointer to it, which DriverOf casts back to the
    // whole OpenedDevice.
    Device device{};
    platform::DeviceDriver* driver = nullptr;
    std::string name;
};

// Gives one entry per name, made at the first open and kept until the program ends. Map nodes do
// not move when others are added, so the returned pointer, and the name pointer stored in the
// node, stay valid.
OpenedDevice* DeviceFor(const char* name, platform::DeviceDriver* driver)
{
    static std::mutex lock;
    static std::map<std::string, OpenedDevice> devices;
    std::lock_guard guard(lock);
    OpenedDevice& opened = devices[name];
    // A null driver marks an entry that the lookup has just created; later opens find it filled
    // in.
    if (!opened.driver) {
        opened.driver = driver;
        opened.name = name;
        opened.device.dd_Library.lib_Node.ln_Type = NT_DEVICE;
        opened.device.dd_Library.lib_Node.ln_Name = opened.name.data();
    }
    return &opened;
}

// Null for a request that was never opened, whose open failed, or that has been closed, as
// io_Device is null in each case.
platform::DeviceDriver* DriverOf(const IORequest* request)
{
    if (!request || !request->io_Device)
        return nullptr;
    return reinterpret_cast<const OpenedDevice*>(request->io_Device)->driver;
}

void RunCommand(IORequest* request)
{
    platform::DeviceDriver* driver = DriverOf(request);
    if (driver)
        driver->beginIO(request);
    else
        request->io_Error = IOERR_OPENFAIL;
}

}  // namespace

struct IORequest* CreateIORequest(struct MsgPort* port, ULONG size)
{
    // The size may exceed a plain IORequest, for device requests that extend it, but not fall
    // below it, since its fields are written here.
    if (!port || size < sizeof(IORequest))
        return nullptr;
    // Cleared memory leaves io_Device null, so the request counts as unopened until OpenDevice
    // succeeds.
    auto* request = static_cast<IORequest*>(AllocVec(size, MEMF_PUBLIC | MEMF_CLEAR));
    if (!request)
        return nullptr;
    request->io_Message.mn_ReplyPort = port;
    request->io_Message.mn_Length = static_cast<UWORD>(size);
    // Marked as replied from the start, so CheckIO does not report an unsent request as still
    // running.
    request->io_Message.mn_Node.ln_Type = NT_REPLYMSG;
    return request;
}

void DeleteIORequest(struct IORequest* request) { FreeVec(request); }

BYTE OpenDevice(CONST_STRPTR name, ULONG unit, struct IORequest* request, ULONG flags)
{
    if (!request)
        return IOERR_OPENFAIL;
    platform::DeviceDriver* driver = name ? platform::FindDeviceDriver(name) : nullptr;
    if (!driver) {
        request->io_Error = IOERR_OPENFAIL;
        return request->io_Error;
    }
    request->io_Device = &DeviceFor(name, driver)->device;
    request->io_Error = driver->open(request, unit, flags);
    // Without this a later command or CloseDevice would reach a driver that refused the open.
    if (request->io_Error != 0)
        request->io_Device = nullptr;
    return request->io_Error;
}

void CloseDevice(struct IORequest* request)
{
    // The driver closes first, while the request still holds its device and unit. Clearing them
    // afterwards keeps a second close away from the driver.
    if (platform::DeviceDriver* driver = DriverOf(request))
        driver->close(request);
    if (request) {
        request->io_Device = nullptr;
        request->io_Unit = nullptr;
    }
}

BYTE DoIO(struct IORequest* request)
{
    // The quick flag says the result is in the request itself: no reply goes to the port, and a
    // WaitIO after this returns at once.
    request->io_Flags = IOF_QUICK;
    request->io_Message.mn_Node.ln_Type = NT_MESSAGE;
    RunCommand(request);
    request->io_Message.mn_Node.ln_Type = NT_REPLYMSG;
    return request->io_Error;
}

void SendIO(struct IORequest* request)
{
    request->io_Flags = 0;
    request->io_Message.mn_Node.ln_Type = NT_MESSAGE;
    RunCommand(request);
    // Replied only after the command has run, so io_Error is final when the message reaches the
    // port.
    ReplyMsg(&request->io_Message);
}

BYTE WaitIO(struct IORequest* request)
{
    if (!(request->io_Flags & IOF_QUICK)) {
        MsgPort* port = request->io_Message.mn_ReplyPort;
        // The port's signal may have been raised for another message, so the request's own type
        // decides, not the wakeup.
        while (request->io_Message.mn_Node.ln_Type != NT_REPLYMSG)
            Wait(1UL << port->mp_SigBit);
        platform::TakeMessage(port, &request->io_Message);
        // The reply has been collected; a second WaitIO now returns the same error without going
        // to the port again.
        request->io_Flags |= IOF_QUICK;
    }
    return request->io_Error;
}

// Only looks: a request sent with SendIO still needs WaitIO to take its reply off the port.
struct IORequest* CheckIO(struct IORequest* request)
{
    if (request->io_Flags & IOF_QUICK)
        return request;
    return request->io_Message.mn_Node.ln_Type == NT_REPLYMSG ? request : nullptr;
}

// Nothing is left to abort, as a command has finished by the time SendIO returns.
void AbortIO(struct IORequest*) {}
