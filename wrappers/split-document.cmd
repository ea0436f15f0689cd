@echo off
rem Splits a multi-page DjVu document into one document per page with
rem djvused.exe and djvu-split-script.exe: DIR\output\0001.djvu, ...
rem DIR (by default NAME-pages for NAME.djvu, beside the document) must be new
rem or empty: the split runs in it, so it never touches an n.txt or script.txt
rem of yours, and output\ ends up holding the pages and nothing else.
rem djvused.exe and the tool are taken from beside this script, else from
rem PATH; DJVU_SPLIT_SCRIPT may name the tool instead. A document dropped onto
rem this script in Explorer is split into NAME-pages beside it.
rem Usage: split-document.cmd DOC.djvu [DIR]
rem Exit status: 0 when every page was saved, 1 when djvused failed, 2 when
rem something needed is missing or DIR is not empty.
rem Paths are never expanded inside parentheses, where a ")" of theirs, as in
rem "Program Files (x86)", would end the block.
setlocal EnableExtensions DisableDelayedExpansion
set "name=%~nx0"

if "%~1"=="" goto usage
if not "%~3"=="" goto usage
set "document=%~f1"
set "message=no such document: %~1"
if not exist "%document%" goto refuse
if exist "%document%\" goto refuse
set "work_dir=%~f2"
if "%~2"=="" set "work_dir=%~dpn1-pages"

set "djvused="
if exist "%~dp0djvused.exe" set "djvused=%~dp0djvused.exe"
if not defined djvused for %%p in (djvused.exe) do set "djvused=%%~$PATH:p"
set "message=djvused.exe not found; put it (DjVuLibre for Windows) beside %name% or on PATH"
if not defined djvused goto refuse

set "tool="
set "tool_name=%DJVU_SPLIT_SCRIPT%"
if defined tool_name goto find_named_tool
set "tool_name=djvu-split-script.exe"
if exist "%~dp0%tool_name%" set "tool=%~dp0%tool_name%"
:find_named_tool
if not defined tool for %%t in ("%tool_name%") do set "tool=%%~$PATH:t"
if not defined tool if exist "%tool_name%" for %%t in ("%tool_name%") do set "tool=%%~ft"
set "message=%tool_name% not found; put it beside %name% or on PATH, or name it in DJVU_SPLIT_SCRIPT"
if not defined tool goto refuse

set "message=%work_dir% already exists and is not an empty directory"
if not exist "%work_dir%" goto make_work_dir
if not exist "%work_dir%\" goto refuse
for /f "delims=" %%f in ('dir /a /b "%work_dir%" 2^>nul') do goto refuse
:make_work_dir
md "%work_dir%\output" 2>nul
set "message=cannot make %work_dir%\output"
if not exist "%work_dir%\output\" goto refuse
cd /d "%work_dir%"

set "message=djvused could not count the pages of %document%"
"%djvused%" -e n "%document%" > n.txt
if errorlevel 1 goto djvused_failed
set "pages="
for /f "usebackq" %%n in ("n.txt") do set "pages=%%n"
"%tool%"
set "message=djvused could not save the pages of %document%"
"%djvused%" "%document%" -f script.txt
if errorlevel 1 goto djvused_failed

set saved=0
for %%f in (output\*.djvu) do set /a saved+=1
set "message=%document% has %pages% pages, but djvused saved %saved%"
if not "%saved%"=="%pages%" goto djvused_failed
set "message=%document%: saved %pages% pages in %cd%\output"
call :say
exit /b 0

:usage
set "message=usage: %name% DOC.djvu [DIR]"
:refuse
set status=2
goto fail
:djvused_failed
set status=1
:fail
set "message=%name%: %message%"
call :say 1>&2
exit /b %status%

rem Says the message as it stands: expanded late, a "&" or "(" in a path is
rem no command.
:say
setlocal EnableDelayedExpansion
echo.!message!
endlocal
goto :eof
