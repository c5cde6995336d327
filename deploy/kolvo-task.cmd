@echo off
rem Runs kolvo.exe for Task Scheduler.
rem
rem kolvo.exe reads config.yaml from its working directory, and a scheduled task
rem starts in C:\Windows\System32 with no option of schtasks to change that, so
rem the task runs this file, which first moves to the folder it lies in: keep it
rem next to kolvo.exe and config.yaml.
rem
rem A task has no console: the output is appended to kolvo.log in the same
rem folder, without colour sequences. kolvo.exe never ends by itself; should it
rem end all the same, it is started again after 10 seconds.
setlocal
cd /d "%~dp0"
if exist kolvo.exe goto found
>> kolvo.log echo kolvo-task: kolvo.exe is not in %CD%
exit /b 1

:found
set "NO_COLOR=1"
rem Kolvo does not use the proxy settings of Windows. A horn reached through
rem a proxy: remove "rem" from the lines that apply.
rem set "HTTP_PROXY=http://proxy.example.lan:3128"
rem set "HTTPS_PROXY=http://proxy.example.lan:3128"
rem set "NO_PROXY=.example.lan,192.168.0.0/16"

:run
>> kolvo.log echo ---- kolvo-task: starting kolvo.exe in %CD% at %DATE% %TIME%
kolvo.exe >> kolvo.log 2>&1
>> kolvo.log echo ---- kolvo-task: kolvo.exe ended with exit code %ERRORLEVEL%, starting it again in 10 s
rem ping waits without needing console input, which a task does not have.
ping -n 11 127.0.0.1 > nul
goto run
