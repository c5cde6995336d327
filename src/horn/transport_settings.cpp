#include "horn/transport_settings.hpp"

#include "horn/curl_transport_platform.hpp"

namespace kolvo {

TransportEnvironment TransportEnvironment::fromProcess() {
    TransportEnvironment env;
    static_cast<ProxySettings&>(env) = ProxySettings::fromProcess();
    platform::readTrustEnvironment(env.caFile, env.caDirectory);
    return env;
}

}  // namespace kolvo
