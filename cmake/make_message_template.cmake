# Extracts every message marked by tr or tr_plural in src/ into TEMPLATE,
# named by its file alone so that moving a line leaves the template as it
# is, and without a creation date, so that the same sources give the same
# template. Run with -DXGETTEXT= -DSOURCE_DIR= -DTEMPLATE= -DVERSION=.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cc)
list(SORT sources)
execute_process(
  COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --keyword= --keyword=tr --keyword=tr_plural:1,2
          --add-comments=TRANSLATORS: --add-location=file --sort-by-file
          --package-name=djvu-split-script "--copyright-holder=the djvu-split-script authors" --package-version=${VERSION}
          --msgid-bugs-address=djvu-split-script@example.org
          --output=${TEMPLATE}.new ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR}
  COMMAND_ERROR_IS_FATAL ANY)
file(READ ${TEMPLATE}.new text)
file(REMOVE ${TEMPLATE}.new)
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\\\\n\"\n" "" text "${text}")
string(REPLACE "charset=CHARSET" "charset=UTF-8" text "${text}")
string(REPLACE "# SOME DESCRIPTIVE TITLE." "# The messages of djvu-split-document." text "${text}")
file(WRITE ${TEMPLATE} "${text}")
