/* The yardstick for the program's idle memory: a process that loads libcurl,
   initialises it and then does nothing. */
#include <curl/curl.h>
#include <unistd.h>

int main(void) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    for (;;) {
        pause();
    }
    curl_easy_cleanup(easy);
    return 0;
}
