@echo off
rem Runs gridrace on the track of this folder: it reads mapa11.txt here and writes vystup.out
rem here. Arguments are passed on: gridrace.cmd --headless --screenshot screen.png
setlocal
cd /d "%~dp0"
"%~dp0..\..\gridrace.exe" %*
set code=%errorlevel%
rem A stop's message stays on the screen until a key is pressed.
if not "%code%"=="0" pause
exit /b %code%
