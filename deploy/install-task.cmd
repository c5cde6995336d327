@echo off
rem Registers the scheduled task "Kolvo System": at every start of Windows,
rem before and without anyone logging on, kolvo-task.cmd from this folder runs
rem under the SYSTEM account and keeps kolvo.exe running.
rem
rem Run once from a command prompt opened as administrator. This folder must
rem hold kolvo.exe, config.yaml, kolvo-task.cmd and this file. Running it again
rem replaces the task. To remove the task:  schtasks /Delete /TN "Kolvo System" /F
setlocal
set "TASK=Kolvo System"
set "HERE=%~dp0"
if not exist "%HERE%kolvo.exe" goto missing
if not exist "%HERE%kolvo-task.cmd" goto missing
if not exist "%HERE%config.yaml" echo install-task: warning: no config.yaml next to kolvo.exe yet; kolvo idles until it is there and the task is restarted

schtasks /Create /TN "%TASK%" /TR "\"%HERE%kolvo-task.cmd\"" /SC ONSTART /RU SYSTEM /F
if errorlevel 1 goto create_failed

rem schtasks gives every task it makes a run limit of 72 hours and stops it on
rem battery power. Lift both, so that the task runs for as long as Windows does.
powershell -NoProfile -NonInteractive -Command "Set-ScheduledTask -TaskName '%TASK%' -Settings (New-ScheduledTaskSettingsSet -ExecutionTimeLimit (New-TimeSpan -Seconds 0) -AllowStartIfOnBatteries -DontStopIfGoingOnBatteries -MultipleInstances IgnoreNew) | Out-Null"
if errorlevel 1 goto settings_failed

schtasks /Run /TN "%TASK%"
echo install-task: "%TASK%" runs now and at every start of Windows; its output goes to kolvo.log next to kolvo.exe.
exit /b 0

:missing
echo install-task: kolvo.exe and kolvo-task.cmd must both lie in the folder of this file: %HERE%
exit /b 1

:create_failed
echo install-task: schtasks could not create the task. Is this command prompt running as administrator?
exit /b 1

:settings_failed
echo install-task: the task was made, but its 72-hour run limit could not be lifted.
echo Open Task Scheduler, task "%TASK%", tab Settings, and clear "Stop the task if it runs longer than".
exit /b 1
