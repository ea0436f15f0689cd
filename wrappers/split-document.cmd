@echo off
rem Splits a multi-page DjVu document into one document per page with
rem djvused.exe and djvu-split-script.exe: DIR\output\0001.djvu, ...
rem DIR (by default NAME-pages for NAME.djvu, beside the document) must be new
rem or empty; output\ in it ends up holding the pages and nothing else, and
rem script.txt stays beside it. djvused.exe and the tool are taken from
rem beside this script, else from PATH; DJVU_SPLIT_SCRIPT may name the tool
rem instead. A document dropped onto this script in Explorer is split into
rem NAME-pages beside it.
rem
rem djvused.exe gets its arguments, and the folder it runs in, in the
rem system's ANSI code page, which turns a letter it lacks into "?". So
rem djvused.exe works in a scratch folder with a plain name, at the root of
rem the document's drive or else in TEMP, and reaches the document there
rem through a hard link (a copy where no link can be made); the pages then
rem move into DIR. An indirect document, whose pages are files beside it,
rem is split where it is, so its name must be one that the code page holds.
rem
rem Usage: split-document.cmd DOC.djvu [DIR]
rem Exit status: 0 when every page was saved; 1 when djvused could not read
rem the document or saved fewer pages than it has; 2 when the document,
rem djvused.exe or the tool is missing, DIR is not an empty directory, or
rem the document cannot be split here. A run that saved no page leaves
rem nothing behind.
rem Paths are never expanded inside parentheses, where a ")" of theirs, as in
rem "Program Files (x86)", would end the block.
setlocal EnableExtensions DisableDelayedExpansion
set "name=%~nx0"

if "%~1"=="/?" goto help
if "%~1"=="-h" goto help
if "%~1"=="--help" goto help
if "%~1"=="" goto usage
if not "%~3"=="" goto usage
set "document=%~f1"
set "message=no such document: %~1"
if not exist "%document%" goto refuse
if exist "%document%\" goto refuse
set "work_dir=%~f2"
if "%~2"=="" set "work_dir=%~dpn1-pages"
set "drive=%~d1"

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
set "made_work_dir="
set "made_output="
if not exist "%work_dir%" set "made_work_dir=yes"
if not defined made_work_dir if not exist "%work_dir%\" goto refuse
if not defined made_work_dir for /f "delims=" %%f in ('dir /a /b "%work_dir%" 2^>nul') do goto refuse
md "%work_dir%\output" 2>nul
set "message=cannot make %work_dir%\output"
if not exist "%work_dir%\output\" goto refuse
if not defined made_work_dir set "made_output=yes"

rem The scratch folder, on the document's drive where it may be made there.
set "scratch="
call :make_scratch "%drive%\"
for %%t in ("%TEMP%") do set "temp_dir=%%~st"
if not defined scratch call :make_scratch "%temp_dir%\"
set "message=cannot make a scratch folder on %drive% or in %TEMP%"
if not defined scratch goto refuse
cd /d "%scratch%"
mklink /h document.djvu "%document%" >nul 2>nul
if not exist document.djvu copy /b "%document%" document.djvu >nul 2>nul
set "message=cannot link or copy %document% into %scratch%"
if not exist document.djvu goto refuse
set "source=document.djvu"

set "message=djvused could not count the pages of %document%"
"%djvused%" -e n document.djvu > n.txt
if errorlevel 1 goto djvused_failed
"%djvused%" -e dump document.djvu 2>nul | findstr /c:"(indirect," >nul
if errorlevel 1 goto split
rem Indirect: djvused.exe must open it where its page files are.
del document.djvu
set "source=%document%"
set "message=%document% is an indirect document, whose pages are files beside it, in a folder whose name this system's code page cannot hold. Rename the folders on its path with plain Latin letters and digits, or bundle it into one file (djvmcvt -b), and try again."
"%djvused%" -e n "%document%" > n.txt 2>nul
if errorlevel 1 goto refuse

:split
set "pages="
for /f "usebackq" %%n in ("n.txt") do set "pages=%%n"
"%tool%"
md output
"%djvused%" "%source%" -f script.txt
set saved=0
for %%f in (output\*.djvu) do set /a saved+=1
set "message=djvused could not save the pages of %document%"
if %saved%==0 goto djvused_failed
rem Within a drive a move renames; between drives, where a move may be
rem refused, each page is copied.
move /y output\*.djvu "%work_dir%\output\" >nul 2>nul
for %%f in (output\*.djvu) do copy /b /y "%%f" "%work_dir%\output\" >nul && del "%%f"
move /y script.txt "%work_dir%\" >nul
rem Pages that could not move stay where they are, and the message says so.
set left=0
for %%f in (output\*.djvu) do set /a left+=1
set "message=djvused saved %saved% pages of %document%, but %left% of them could not move into %work_dir%\output and are still in %scratch%\output"
if not "%left%"=="0" goto failed_part_way
call :remove_scratch
set "message=%document%: djvused saved %saved% of %pages% pages, in %work_dir%\output"
if not "%saved%"=="%pages%" goto failed_part_way
set "message=%document%: saved %pages% pages in %work_dir%\output"
call :say
exit /b 0

:help
echo Splits a multi-page DjVu document into one document per page.
echo.
echo usage: %name% DOC.djvu [DIR]
echo.
echo The pages go to DIR\output\0001.djvu, 0002.djvu, ...; DIR is NAME-pages
echo beside NAME.djvu unless given, and must be new or empty. Drop a document
echo onto %name% in Explorer to split it so. djvused.exe (DjVuLibre for
echo Windows) and djvu-split-script.exe must be beside %name% or on PATH.
echo Exit status: 0 when every page was saved; 1 when djvused could not read
echo the document or saved only some pages; 2 when something is missing, DIR
echo is not empty, or the document cannot be split here.
exit /b 0

:usage
set "message=usage: %name% DOC.djvu [DIR]  (%name% /? tells more)"
:refuse
set status=2
goto fail
:djvused_failed
set status=1
:fail
call :remove_scratch
if defined made_work_dir rd /s /q "%work_dir%" 2>nul
if defined made_output rd "%work_dir%\output" 2>nul
set "message=%name%: %message%"
call :say 1>&2
exit /b %status%
:failed_part_way
set "message=%name%: %message%"
call :say 1>&2
exit /b 1

rem make_scratch BASE: makes a new folder with a plain name in BASE (a path
rem ending in \) and names it in scratch; leaves scratch undefined where
rem BASE allows no new folder.
:make_scratch
set "candidate=%~1djvu-split-%RANDOM%"
if exist "%candidate%" goto make_scratch
md "%candidate%" 2>nul
if exist "%candidate%\" set "scratch=%candidate%"
goto :eof

rem remove_scratch: the scratch folder goes, with the link or copy in it;
rem the document itself stays where it is.
:remove_scratch
if not defined scratch goto :eof
cd /d "%~dp0"
rd /s /q "%scratch%" 2>nul
set "scratch="
goto :eof

rem Says the message as it stands: expanded late, a "&" or "(" in a path is
rem no command.
:say
setlocal EnableDelayedExpansion
echo.!message!
endlocal
goto :eof
