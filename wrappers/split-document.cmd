@echo off
rem split-document.cmd is now djvu-split-document.exe, beside this file; it
rem stays so that shortcuts and scripts that name it go on working, and
rem passes its arguments and exit status through unchanged. Drop documents
rem onto djvu-split-document.exe rather than onto this file: cmd.exe cuts a
rem dropped name that holds "&" and no blank, which Explorer does not quote.
if not exist "%~dp0djvu-split-document.exe" goto missing
"%~dp0djvu-split-document.exe" %*
exit /b %errorlevel%
:missing
echo %~nx0: djvu-split-document.exe is not beside it; unpack the whole zip into one folder 1>&2
exit /b 2
