#include "app/schedule.hpp"
#include "config/config.hpp"
#include "console/banner.hpp"
#include "console/console_logger.hpp"
#include "console/console_startup.hpp"

int main() {
    kolvo::startConsole();
    using namespace kolvo;
    printBanner();
    ConsoleLogger log(programLoggerSettings());
    config conf;
    conf.getConf(log);
    log.info("Kolvo system activated!");
    runSchedule(conf, log);
}
