#include "app/schedule_loop.hpp"
#include "config/config.hpp"
#include "console/banner.hpp"
#include "console/console_logger.hpp"
#include "console/console_startup.hpp"
#include "schedule/config_lines.hpp"

// The start-up sequence; command-line arguments are not read.
int main() {
    using namespace kolvo;
    // Colour, the console's escape-sequence mode and East Asian width are
    // decided before the first byte is written.
    startConsole();
    printBanner();
    ConsoleLogger log(programLoggerSettings());
    config conf;
    logConfigLoad(conf, conf.getConf(), log);
    log.info("Kolvo system activated!");
    runSchedule(conf, log);
}
