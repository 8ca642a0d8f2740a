#include "gui/GuiTestSupport.h"

#include <QCoreApplication>
#include <QEvent>

#include "acquisition/CUSBThread.h"

namespace vocomet::test {

void ProcessPendingEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

SimulatedAudioBoxOnBus::SimulatedAudioBoxOnBus(ApplicationState& app, std::chrono::milliseconds blockTime)
    : m_app(app) {
    m_bus->Add(platform::usb::kAudioBoxDeviceKind, m_box);
    m_box->StartClock(blockTime);
    m_app.acquisition.audioBoxPresent = 1;
    m_app.acquisition.usbThread = std::make_unique<CUSBThread>();
    m_app.acquisition.usbThread->Start();
}

SimulatedAudioBoxOnBus::~SimulatedAudioBoxOnBus() {
    m_app.acquisition.usbThread.reset();
    m_box->StopClock();
}

}  // namespace vocomet::test
